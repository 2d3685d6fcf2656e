"""The program defines no function of a library it uses. A definition of, say,
XMapWindow in the executable would stand in front of libX11's for every library in the
process; the program calls its libraries, through the linker or through pointers it
holds, and never takes their names."""

import os
import subprocess
import unittest

from harness import program_path

LIBRARY_DIRS = ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib")
# What the program links or opens, and what those bring along.
LIBRARIES = ("libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libxcb-randr.so.0",
             "libxcb-xinerama.so.0", "libXft.so.2", "libfontconfig.so.1", "libXrender.so.1",
             "libXcursor.so.1", "libfreetype.so.6")


def defined_functions(path, dynamic):
    args = ["nm", "--defined-only", "--format=posix"] + (["-D"] if dynamic else []) + [path]
    out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         timeout=60, check=True).stdout
    return {line.split()[0].split("@")[0] for line in out.splitlines()
            if len(line.split()) >= 2 and line.split()[1] in ("T", "t", "W", "w", "i")}


def library_path(soname):
    for folder in LIBRARY_DIRS:
        path = os.path.join(folder, soname)
        if os.path.exists(path):
            return path
    return None


class OwnSymbolsTest(unittest.TestCase):

    def test_no_library_function_is_defined_by_the_program(self):
        ours = defined_functions(program_path(), dynamic=False)
        self.assertTrue(ours, "nm found no functions in the program")
        found = [soname for soname in LIBRARIES if library_path(soname)]
        self.assertIn("libX11.so.6", found, "libX11 is not installed where expected")
        for soname in found:
            with self.subTest(library=soname):
                theirs = defined_functions(library_path(soname), dynamic=True)
                self.assertEqual(sorted(ours & theirs), [],
                                 f"the program defines functions of {soname}")


if __name__ == "__main__":
    unittest.main()
