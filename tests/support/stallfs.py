#!/usr/bin/python3
"""A read-only FUSE file system that serves SOURCE at MOUNTPOINT and hangs on demand, as a file share does.

    stallfs.py SOURCE MOUNTPOINT CONTROL

While the file CONTROL holds one of these words, that operation on the files below the mount point does not come
back until the word is gone (the mount point itself always answers):
    stat      stat and the lookup that open does first
    open      open
    read      every read
    read@N    reads that reach byte N of a file or beyond (the first N bytes are served)
Files are served with direct I/O, so the kernel keeps no copy and every read reaches this process.
It unmounts and ends when its parent ends, so a test that crashed leaves no mount behind. Needs python3-fusepy.
"""
import errno
import os
import subprocess
import sys
import threading
import time

import fusepy

WAIT_STEP = 0.01


class StallFs(fusepy.Operations):
    def __init__(self, source, control):
        self.source = source
        self.control = control
        self.ended = threading.Event()

    def _words(self):
        try:
            with open(self.control, encoding="utf-8") as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def _hold(self, stalls):
        # Polls rather than waits on an event: the control file is the whole interface.
        while not self.ended.is_set() and stalls(self._words()):
            time.sleep(WAIT_STEP)

    def _real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        if path != "/":
            self._hold(lambda words: "stat" in words)
        try:
            st = os.lstat(self._real(path))
        except OSError as e:
            raise fusepy.FuseOSError(e.errno)
        keys = ("st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size", "st_uid")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        self._hold(lambda words: "open" in words)
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise fusepy.FuseOSError(errno.EROFS)
        try:
            return os.open(self._real(path), os.O_RDONLY)
        except OSError as e:
            raise fusepy.FuseOSError(e.errno)

    def read(self, path, size, offset, fh):
        def stalls(words):
            if "read" in words:
                return True
            limits = [int(w[5:]) for w in words if w.startswith("read@") and w[5:].isdigit()]
            return any(offset + size > limit for limit in limits)

        self._hold(stalls)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
        return 0


def watch_parent(fs, mountpoint):
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.2)
    fs.ended.set()
    for command in (["fusermount3", "-u", "-z", mountpoint], ["fusermount", "-u", "-z", mountpoint]):
        try:
            if subprocess.call(command, stderr=subprocess.DEVNULL) == 0:
                return
        except FileNotFoundError:
            pass


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, mountpoint, control = (os.path.abspath(a) for a in sys.argv[1:])
    fs = StallFs(source, control)
    threading.Thread(target=watch_parent, args=(fs, mountpoint), daemon=True).start()
    try:
        fusepy.FUSE(fs, mountpoint, foreground=True, ro=True, direct_io=True, attr_timeout=0, entry_timeout=0,
                    negative_timeout=0)
    finally:
        fs.ended.set()


if __name__ == "__main__":
    main()
