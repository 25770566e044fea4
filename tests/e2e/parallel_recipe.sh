#!/bin/sh
# The README's recipe for spreading an archive over several hosts with GNU
# parallel, run as written: parallel_recipe.sh HOSTS ARCHIVE FORMAT. Each PDF
# file's images land in out/<its path without .pdf>/ below ARCHIVE, so hosts
# never share a name; parallel's exit status is the number of failed files.
set -eu
hosts=$1
cd "$2"
find . -name '*.pdf' -print0 |
  parallel --will-cite -0 --sshloginfile "$hosts" --transferfile {} --return out/{.} --cleanup \
    --joblog out.log "mkdir -p out/{.} && vextrel --jobs 1 --quiet {} $3 out/{.}/"
