"""What the bigWig tests share: a scratch folder per case, the program under
test run inside it, bigWig values as the file stores them (32-bit floats), and
the command line of such a test script (the program's path first; status 77,
skipped, when pyBigWig is missing)."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import pyBigWig
except ImportError:
    pyBigWig = None


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class FolderCase(unittest.TestCase):
    program = None  # the path given on the command line

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="tessel-tracks-")
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, name, content):
        path = os.path.join(self.folder, name)
        with open(path, "w") as out:
            out.write(content)
        return path

    def call(self, *args):
        return subprocess.run([FolderCase.program, *args], capture_output=True, text=True, cwd=self.folder)


def main(usage):
    if len(sys.argv) < 2:
        print(usage)
        return 1
    FolderCase.program = os.path.abspath(sys.argv.pop(1))
    if pyBigWig is None:
        print("skipped: pyBigWig is not installed (Debian package python3-pybigwig)")
        return 77
    program = unittest.main(module="__main__", exit=False)
    return 0 if program.result.wasSuccessful() else 1
