#!/usr/bin/env python3
"""Replays every fuzz target over its seeds and kept regression cases (normal build, no fuzzing).

  replay.py MANIFEST BINDIR [TARGET...]
"""
import os
import subprocess
import sys


def main():
    manifest, bindir = sys.argv[1], sys.argv[2]
    only = set(sys.argv[3:])
    failed = []
    with open(manifest) as f:
        for line in f:
            name, _dict, seeds = line.rstrip('\n').split('\t')
            if only and name not in only:
                continue
            inputs = [s for s in seeds.split('|') if s and os.path.exists(s)]
            if not inputs:
                continue
            run = subprocess.run([os.path.join(bindir, 'fuzz_' + name)] + inputs,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 errors='replace', timeout=300)
            sys.stdout.write(run.stdout[-4000:])
            if run.returncode != 0:
                failed.append(name)
                print(f'{name}: exit code {run.returncode}')
    if failed:
        print('failed: ' + ' '.join(failed))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
