#!/usr/bin/env python3
"""How many files a second the disk under FOLDER takes when each is flushed
before its rename, as the batch run writes them: FILES files of 40 KB (the
size of the folder benchmark's images), each created under a temporary name,
written, fsync'ed and renamed, by 1 to 32 threads.

usage: fsync_rate.py FOLDER [FILES]"""
import os
import sys
import tempfile
import threading
import time


def run(folder, files, threads, data):
    target = tempfile.mkdtemp(dir=folder)
    numbers = iter(range(files))
    lock = threading.Lock()

    def work():
        while True:
            with lock:
                i = next(numbers, None)
            if i is None:
                return
            temporary = os.path.join(target, f".f{i}.png.tmp")
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            os.write(fd, data)
            os.fsync(fd)
            os.close(fd)
            os.rename(temporary, os.path.join(target, f"f{i}.png"))

    start = time.monotonic()
    workers = [threading.Thread(target=work) for _ in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    seconds = time.monotonic() - start
    for name in os.listdir(target):
        os.unlink(os.path.join(target, name))
    os.rmdir(target)
    return seconds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 800
    data = os.urandom(40000)
    for threads in (1, 2, 4, 8, 15, 32):
        seconds = run(folder, files, threads, data)
        print(f"{threads:3d} threads: {files} files in {seconds:.3f} s, {files / seconds:.0f} files/s")


main()
