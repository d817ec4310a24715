#!/usr/bin/env python3
"""Checks the layering of the source tree by its include lines.

  check-layers.py SOURCE_DIR     report every include that breaks a rule; exit 1 if any
  check-layers.py --self-test    plant broken includes in a scratch tree and make sure each is caught

Rules:
- every quoted include names a file by its path from the top of the tree (one include root), so
  no two libraries answer the same include;
- a core library (no Qt) includes no Qt header and no header of a Qt-side library;
- each part of the suite includes only the parts below it: the platform at the bottom; the level
  editors' common units know neither edition; the two editions know each other not at all; the
  model library knows no window of the model editor; the texture editor, WAL tool, build tool
  and installer library stand alone on the platform.
Tests and benchmarks may also include the test support and Qt.
"""
import fnmatch
import os
import re
import shutil
import sys
import tempfile

# (pattern, part, core?) - the first pattern that matches a path names its part; a part's files
# are core (no Qt) unless marked otherwise.
PARTS = [
    ('testsupport/*', 'testsupport', False),
    ('platform/qt/*', 'platform', False),
    ('platform/*', 'platform', True),
    ('rasteriser/*', 'rasteriser', True),
    ('level-editor/common/draw/qt/*', 'common', False),
    ('level-editor/common/widgets/*', 'common', False),
    ('level-editor/common/*', 'common', True),
    ('level-editor/core/*', 'vantor', True),
    ('level-editor/gui/core_*', 'vantor', True),
    ('level-editor/*', 'vantor', False),
    ('level-editor-mdi/v1core/*', 'vantor1', True),
    ('level-editor-mdi/*', 'vantor1', False),
    ('orvik/foundation/qt/*', 'orvik', False),
    ('orvik/mesh/qt/*', 'orvik', False),
    ('orvik/*', 'orvik', True),
    ('mirel/prog/render/*', 'mirel', True),
    ('mirel/prog/gif/*', 'mirel', True),
    ('mirel/prog/ui/core/*', 'mirel', True),
    ('mirel/prog/frame/core/*', 'mirel', True),
    ('mirel/*', 'mirel', False),
    ('texture-editor/core/*', 'dappen', True),
    ('texture-editor/*', 'dappen', False),
    ('wal-pak-tool/core/*', 'pemrose', True),
    ('wal-pak-tool/*', 'pemrose', False),
    ('build-tool/gui/*', 'tolvh2', False),
    ('build-tool/*', 'tolvh2', True),
    ('installer-support/setup_main.cpp', 'tolvins', False),
    ('installer-support/*', 'tolvins', True),
    ('fuzz/*', 'fuzz', True),
]

# What each part may include besides itself.
MAY_USE = {
    'platform': set(),
    'rasteriser': set(),
    'testsupport': {'platform'},
    'common': {'platform', 'rasteriser'},
    # the first start asks the installer's questions through the installer library itself
    'vantor': {'platform', 'rasteriser', 'common', 'tolvins'},
    'vantor1': {'platform', 'rasteriser', 'common'},
    'orvik': {'platform'},
    'mirel': {'platform', 'orvik'},
    'dappen': {'platform'},
    'pemrose': {'platform'},
    'tolvh2': {'platform'},
    'tolvins': {'platform'},
    # fuzz targets call the readers of every part
    'fuzz': {'platform', 'rasteriser', 'common', 'vantor', 'vantor1', 'orvik', 'mirel', 'dappen',
             'pemrose', 'tolvh2', 'tolvins'},
}

SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r'^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]+\.h)$')


def part_of(path):
    for pattern, part, core in PARTS:
        if fnmatch.fnmatchcase(path, pattern):
            return part, core
    return None, False


def is_test(path):
    parts = path.split('/')
    return 'tests' in parts or 'bench' in parts


def check_file(top, path):
    problems = []
    part, core = part_of(path)
    if part is None:
        return problems
    test = is_test(path)
    allowed = MAY_USE[part] | {part}
    if test:
        allowed = allowed | {'testsupport'}
    with open(os.path.join(top, path), encoding='latin-1') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f'{path}:{number}: {line.strip()}'
            if kind == '<':
                if core and not test and QT_HEADER.match(name):
                    problems.append(f'{where}: a core library includes a Qt header')
                continue
            if name.startswith('rastel/'):
                target = 'rasteriser/include/' + name
            else:
                target = name
            if not os.path.isfile(os.path.join(top, target)):
                if name.endswith('.moc') or name.startswith('moc_') or name.startswith('ui_'):
                    continue
                problems.append(f'{where}: not a path from the top of the tree')
                continue
            tpart, tcore = part_of(target)
            if tpart is None:
                continue
            if tpart not in allowed:
                problems.append(f'{where}: {part} may not include {tpart}')
            elif core and not test and not tcore:
                problems.append(f'{where}: a core library includes a header of a Qt-side library')
    return problems


def check_tree(top):
    problems = []
    for folder, dirs, files in os.walk(top):
        rel = os.path.relpath(folder, top)
        dirs[:] = [d for d in dirs if not d.startswith('.') and not (rel == '.' and d.startswith('build'))
                   or (rel == '.' and d == 'build-tool')]
        for name in files:
            if name.endswith(SOURCE_EXT):
                path = os.path.normpath(os.path.join(rel, name))
                problems.extend(check_file(top, path))
    return problems


def self_test():
    planted = {
        'level-editor-mdi/v1core/bad1.cpp': '#include "level-editor/core/brush.h"\n',
        'level-editor/common/vcore/bad2.cpp': '#include "level-editor/core/brush.h"\n',
        'orvik/model/bad3.cpp': '#include "mirel/prog/views/SkinView.h"\n',
        'orvik/model/bad4.cpp': '#include <QWidget>\n',
        'platform/core/bad5.cpp': '#include "platform/qt/desktop.h"\n',
        'texture-editor/core/bad6.cpp': '#include "core/prompts.h"\n',
        'wal-pak-tool/gui/bad7.cpp': '#include "texture-editor/core/Graphics.h"\n',
    }
    needed = ['level-editor/core/brush.h', 'mirel/prog/views/SkinView.h', 'platform/qt/desktop.h',
              'texture-editor/core/Graphics.h', 'level-editor/gui/ok.cpp']
    with tempfile.TemporaryDirectory() as top:
        for path in needed:
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            open(os.path.join(top, path), 'w').close()
        # an allowed include is not reported
        with open(os.path.join(top, 'level-editor/gui/ok.cpp'), 'w') as f:
            f.write('#include "level-editor/core/brush.h"\n#include <QWidget>\n')
        for path, text in planted.items():
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(top, path), 'w') as f:
                f.write(text)
        problems = check_tree(top)
    missed = [p for p in planted if not any(x.startswith(p + ':') for x in problems)]
    extra = [x for x in problems if not any(x.startswith(p + ':') for p in planted)]
    for x in problems:
        print('caught: ' + x)
    if missed or extra:
        print('self-test failed; missed: %s; wrongly reported: %s' % (missed, extra))
        return 1
    print('self-test passed: %d planted includes caught' % len(planted))
    return 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == '--self-test':
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = check_tree(os.path.abspath(sys.argv[1]))
    for p in problems:
        print(p)
    if problems:
        print('%d include(s) break the layering' % len(problems))
        return 1
    print('layering holds')
    return 0


if __name__ == '__main__':
    sys.exit(main())
