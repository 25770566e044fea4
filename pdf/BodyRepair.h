// BodyRepair: reads a document from the objects found in its body when its
// cross-reference sections are missing, damaged or point at the wrong
// offsets. Every "n g obj" is parsed where it stands; the newest definition
// of each number wins. The trailer is the last trailer dictionary or
// cross-reference stream dictionary found, with /Root set to the last catalog
// found when it names none.
#pragma once

class PDFXFile;

// Fills the empty file from its input (which is read again from the start).
// False, and the file left empty, when no trailer, no catalog and no object
// stream is found. With object streams but neither of the others, the file
// is given no trailer: the catalog is to be sought among their objects.
bool repairFromBody(PDFXFile &file);
