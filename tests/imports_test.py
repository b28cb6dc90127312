#!/usr/bin/env python3
"""Checks that a Windows program imports only system DLLs, so that it runs
when copied alone onto a Windows machine.

    imports_test.py OBJDUMP PROGRAM.exe
"""
import re
import subprocess
import sys

SYSTEM = re.compile(r"(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll", re.IGNORECASE)


def main():
    objdump, program = sys.argv[1:3]
    headers = subprocess.run([objdump, "-p", program], check=True, capture_output=True,
                             text=True).stdout
    dlls = re.findall(r"DLL Name: (\S+)", headers)
    if not dlls:
        print("FAIL: no imports found in %s" % program, file=sys.stderr)
        return 1
    foreign = [dll for dll in dlls if not SYSTEM.fullmatch(dll)]
    if foreign:
        print("FAIL: imports DLLs that Windows does not ship: %s" % ", ".join(foreign),
              file=sys.stderr)
        return 1
    print("imports only %s" % ", ".join(dlls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
