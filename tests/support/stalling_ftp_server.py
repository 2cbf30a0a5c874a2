#!/usr/bin/env python3
"""An anonymous, read-only FTP server (pyftpdlib) on 127.0.0.1 whose reads stall, for the tests of failed reads.

Every file of FOLDER is served so: its data connection sends the file's first 10 bytes, then nothing for 30 s
(unless the client goes first), then the rest. Each connection has a thread of its own, so one stalled read
holds no other.

usage: stalling_ftp_server.py PORT FOLDER
"""
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


class StallingFile:
    def __init__(self, f):
        self._f = f
        self._first = True

    def read(self, size=-1):
        if self._first:
            self._first = False
            return self._f.read(10)
        time.sleep(30)
        return self._f.read(size)

    def __getattr__(self, name):
        return getattr(self._f, name)


class StallingFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        return StallingFile(f) if "r" in mode else f


def main():
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[2])
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = StallingFS
    handler.use_sendfile = False  # the file is read through StallingFile
    server = ThreadedFTPServer(("127.0.0.1", int(sys.argv[1])), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
