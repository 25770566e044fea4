// OutputNames: the file names one batch run has handed out. An image's name
// is folder + base + number + extension as always; only when that name was
// already handed out earlier in the same run (image 10 of doc.pdf and image 0
// of doc1.pdf are both doc10.png, a.pdf and a.PDF share the base a) does it
// get the first free "-1", "-2", ... before the extension: doc10-1.png. So a
// run never writes over a file it wrote itself; files that existed before the
// run are still replaced.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

class OutputNames
{
  public:
    // The name for image number of base in folder, now taken.
    std::string claim(const std::string &folder, const std::string &base, int number,
                      std::string_view extension);

  private:
    std::unordered_set<std::string> taken;
};
