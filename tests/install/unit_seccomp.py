#!/usr/bin/python3
"""Runs a program under the system call filter of a systemd unit.

Usage: unit_seccomp.py UNIT PROGRAM [ARGUMENT...]

Reads the unit's SystemCallFilter= lines (an allow list, then lists to
deny, each "~"), SystemCallErrorNumber=, RestrictAddressFamilies= and
MemoryDenyWriteExecute=, expands each set with `systemd-analyze
syscall-filter`, loads the same filter with libseccomp and runs PROGRAM
under it. Before running it, checks that the filter bites: a socket of a
family the unit does not allow is refused.
"""
import errno
import os
import socket
import subprocess
import sys

import seccomp


def unit_settings(path):
    settings = {}
    with open(path, encoding="utf-8") as unit:
        for line in unit:
            line = line.strip()
            if not line or line[0] in "#;[" or "=" not in line:
                continue
            key, value = line.split("=", 1)
            settings.setdefault(key, []).append(value)
    return settings


def expand(name, seen=None):
    """The system calls of a name: a set (@...), expanded, or one call."""
    if not name.startswith("@"):
        return {name}
    seen = set() if seen is None else seen
    if name in seen:
        return set()
    seen.add(name)
    text = subprocess.run(["systemd-analyze", "syscall-filter", name],
                          check=True, capture_output=True, text=True).stdout
    calls = set()
    for line in text.splitlines()[1:]:
        word = line.strip()
        if not word or word.startswith("#"):
            continue
        calls |= expand(word, seen)
    return calls


def main():
    unit, program = sys.argv[1], sys.argv[2:]
    settings = unit_settings(unit)
    allowed, denied = set(), set()
    for value in settings.get("SystemCallFilter", []):
        deny = value.startswith("~")
        for name in value.lstrip("~").split():
            (denied if deny else allowed).update(expand(name))
    if not allowed:
        sys.exit("the unit has no allow list")
    error = getattr(errno, settings.get("SystemCallErrorNumber", ["EPERM"])[-1])
    refuse = seccomp.ERRNO(error)
    rules = seccomp.SyscallFilter(defaction=refuse)
    # Calls allowed only with some arguments: name -> the conditions, each a
    # list of seccomp.Arg that must all hold.
    conditions = {}
    if settings.get("MemoryDenyWriteExecute", ["no"])[-1] == "yes":
        write, execute = 0x2, 0x4  # PROT_WRITE, PROT_EXEC
        conditions["mmap"] = [
            [seccomp.Arg(2, seccomp.MASKED_EQ, write | execute, allowed_bits)]
            for allowed_bits in (0, write, execute)]
        for call in ("mprotect", "pkey_mprotect"):
            conditions[call] = [[seccomp.Arg(2, seccomp.MASKED_EQ, execute, 0)]]
    families = settings.get("RestrictAddressFamilies", [])
    if families:
        conditions["socket"] = [
            [seccomp.Arg(0, seccomp.EQ, getattr(socket, family))]
            for family in families[-1].split()]
    for call in sorted(allowed - denied):
        try:
            for args in conditions.get(call, [[]]):
                rules.add_rule(seccomp.ALLOW, call, *args)
        except (RuntimeError, ValueError, OSError):
            pass  # a call this architecture does not have
    rules.load()
    try:
        socket.socket(socket.AF_INET, socket.SOCK_STREAM).close()
        sys.exit("the filter did not refuse a socket of another family")
    except OSError:
        pass
    os.execv(program[0], program)


if __name__ == "__main__":
    main()
