#!/usr/bin/env python3
"""Generates the default charts of entries and accounts from the chart tables of this folder.

    python3 gen_charts.py <data folder> <source root> <output file>

Reads chart_kx.txt, chart_us.txt, chart_corp.txt and chart_trust.txt (one product each) and writes
one C++ source with their rows (foundation/ZQFnEntries_Default.h declares them). The item classes
of the entries may be given by registry row number or by class name; a name is looked up in the
registry's row table (items/core/ZQFnItemClasses.cpp, its first row of that class). Screen modes
are named as in the TFormMode enumeration (foundation/ZQFnDecl.h).

A "posts <entry ID> | <accounts>" line gives an entry of an included table the accounts it posts in
the product of the table that holds the line.

Every fault of a table stops the build with the file and line: a repeated entry or account ID, a
parent that is not an earlier entry, an entry type or class that does not exist, an unknown key, a
posts line for an entry that is not an earlier one or given twice.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing of the build is written into the source folder
from gen_tables import cpp_string  # noqa: E402


class DataError(Exception):
    pass


PRODUCTS = [('kx', 'PROD_KX'), ('us', 'PROD_KXUS'), ('corp', 'PROD_RJ'), ('trust', 'PROD_GQ')]

FPAY = ['ALL', 'DIV', 'END', 'NULSTART', 'NULEND', 'ENTRY', 'DIV_NULSTART', 'DIV_QUARTER']

ENTRY_KEYS = {'hint', 'type', 'it', 'ia', 'ib', 'im', 'fpay', 'defpays', 'paystart', 'val', 'acc',
              'show', 'panel', 'image', 'props', 'parties'}


def read_enum(path, name):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    m = re.search(r'enum ' + name + r'\s*:\s*[\w:]+\s*\{(.*?)\};', text, re.S)
    if not m:
        raise DataError('%s: enumeration %s not found' % (path, name))
    return [t.strip() for t in m.group(1).split(',') if t.strip()]


def read_class_rows(path):
    """Class name -> its first row number in the registry's row table."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    m = re.search(r'kRows\[kItemClassRows\]\s*=\s*\{(.*?)\};', text, re.S)
    if not m:
        raise DataError('%s: the registry row table was not found' % path)
    rows = {}
    for n, tok in enumerate(re.findall(r'icl::(\w+)', m.group(1))):
        rows.setdefault(tok, n)
    return rows


def integer(text, where):
    if not re.fullmatch(r'-?\d+', text):
        raise DataError('%s: not an integer: %r' % (where, text))
    return int(text)


def chart_lines(path, seen=()):
    """The lines of a table with their places, an "include <file>" line replaced by that file's lines."""
    name = os.path.basename(path)
    if name in seen:
        raise DataError('%s includes itself' % name)
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            where = '%s:%d' % (name, n)
            line = raw.rstrip('\n')
            # A "#" opens a comment at the start of a line or after white space; inside an account
            # expression it is the operator that takes the value from the pay's properties.
            m = re.search(r'(^|\s)#', line)
            if m:
                line = line[:m.start()]
            line = line.strip()
            if not line:
                continue
            if line.startswith('include '):
                inc = os.path.join(os.path.dirname(path), line[len('include '):].strip())
                if not os.path.exists(inc):
                    raise DataError('%s: no file %s' % (where, inc))
                yield from chart_lines(inc, seen + (name,))
                continue
            yield where, line


def read_chart(path, modes, classes):
    chart = {'types': [], 'accounts': [], 'entries': []}
    type_ids = set()
    acc_ids = set()
    entry_ids = set()
    reposted = set()
    for where, line in chart_lines(path):
        kind, _, rest = line.partition(' ')
        fields = [x.strip() for x in rest.split('|')]
        if kind == 'type':
            if len(fields) != 4:
                raise DataError('%s: a type has ID | name | store type | multi' % where)
            tid = integer(fields[0], where)
            if tid in type_ids or not 0 < tid < 255:
                raise DataError('%s: type ID %d repeated or outside 1..254' % (where, tid))
            type_ids.add(tid)
            chart['types'].append((tid, fields[1], integer(fields[2], where), fields[3] == '1'))
        elif kind == 'account':
            while len(fields) < 5:
                fields.append('')
            if len(fields) != 5 or not fields[0]:
                raise DataError('%s: an account has ID | name | full name | order | properties' % where)
            if fields[0] in acc_ids:
                raise DataError('%s: account %s repeated' % (where, fields[0]))
            acc_ids.add(fields[0])
            chart['accounts'].append(tuple(fields))
        elif kind == 'entry':
            if len(fields) < 4:
                raise DataError('%s: an entry has ID | parent | class | name, then key=value fields' % where)
            eid = integer(fields[0], where)
            if eid in entry_ids:
                raise DataError('%s: entry %d repeated' % (where, eid))
            parent = None
            if fields[1] != '-':
                parent = integer(fields[1], where)
                if parent not in entry_ids:
                    raise DataError('%s: parent %d is not an earlier entry' % (where, parent))
            if re.fullmatch(r'-?\d+', fields[2]):
                cls = int(fields[2])
            elif fields[2] in classes:
                cls = classes[fields[2]]
            else:
                raise DataError('%s: unknown item class %r' % (where, fields[2]))
            e = {'id': eid, 'parent': parent, 'cls': cls, 'name': fields[3], 'hint': fields[3],
                 'type': 3, 'it': 20 if parent is not None else 5, 'ia': -1, 'ib': -1, 'im': -1,
                 'fpay': 0, 'defpays': False, 'paystart': 0, 'val': '0', 'acc': '', 'show': 0,
                 'panel': 0, 'image': 0, 'props': [], 'parties': ''}
            for kv in fields[4:]:
                key, sep, value = kv.partition('=')
                key = key.strip()
                value = value.strip()
                if not sep or key not in ENTRY_KEYS:
                    raise DataError('%s: unknown field %r' % (where, kv))
                if key in ('hint', 'acc', 'parties'):
                    e[key] = value
                elif key == 'type':
                    e['type'] = 0 if value == '-' else integer(value, where)
                elif key in ('it', 'ia', 'ib', 'im', 'paystart', 'panel', 'image'):
                    e[key] = integer(value, where)
                elif key == 'fpay':
                    if value not in FPAY:
                        raise DataError('%s: unknown pay mode %r' % (where, value))
                    e['fpay'] = FPAY.index(value)
                elif key == 'defpays':
                    e['defpays'] = value == '1'
                elif key == 'val':
                    if not re.fullmatch(r'-?\d+(\.\d+)?', value):
                        raise DataError('%s: not a number: %r' % (where, value))
                    e['val'] = value
                elif key == 'show':
                    bits = 0
                    for m in value.split(','):
                        m = m.strip()
                        if m not in modes:
                            raise DataError('%s: unknown screen mode %r' % (where, m))
                        bits |= 1 << modes.index(m)
                    e['show'] = bits
                elif key == 'props':
                    e['props'] = [p.strip() for p in value.split(';') if p.strip()]
            if e['type'] and e['type'] not in type_ids:
                raise DataError('%s: entry type %d is not declared above' % (where, e['type']))
            entry_ids.add(eid)
            chart['entries'].append(e)
        elif kind == 'posts':
            # An entry of an included table posting other accounts in this product.
            if len(fields) != 2:
                raise DataError('%s: a posts line has entry ID | accounts' % where)
            eid = integer(fields[0], where)
            if eid not in entry_ids:
                raise DataError('%s: entry %d is not an earlier entry' % (where, eid))
            if eid in reposted:
                raise DataError('%s: the accounts of entry %d given twice' % (where, eid))
            reposted.add(eid)
            next(e for e in chart['entries'] if e['id'] == eid)['acc'] = fields[1]
        else:
            raise DataError('%s: a line starts with type, account, entry, posts or include, not %r' % (where, kind))
    check_accounts(chart, acc_ids)
    return chart


def check_accounts(chart, acc_ids):
    """Every account an entry's expressions name is an account of the chart, but for the accounts named
    by an entry ID and those made for one item (an "n" where the item's number goes)."""
    for e in chart['entries']:
        for expr in filter(None, (x.strip() for x in e['acc'].split(','))):
            acc = expr[1:] if expr[0] in '*+=/-^@#~' else expr
            acc = acc.split(':', 1)[0]
            if re.fullmatch(r'-?\d+', acc) or re.search(r'n(\d|_|$)', acc):
                continue
            if acc not in acc_ids:
                raise DataError('entry %d: account %s is not an account of the chart' % (e['id'], acc))


def emit(charts, out_path):
    o = []
    o.append('// Generated by foundation/data/gen_charts.py from the chart tables of foundation/data.')
    o.append('// Do not edit: edit the tables.')
    o.append('#include "foundation/ZQFnEntries_Default.h"')
    o.append('')
    o.append('namespace zq::defchart {')
    o.append('namespace {')
    for key, _ in PRODUCTS:
        c = charts[key]
        o.append('')
        o.append('constexpr TTypeRow k%sTypes[] = {' % key.capitalize())
        for tid, name, store, multi in c['types']:
            o.append('    {%d, %s, %d, %s},' % (tid, cpp_string(name), store, 'true' if multi else 'false'))
        o.append('};')
        o.append('constexpr TAccRow k%sAccounts[] = {' % key.capitalize())
        for a in c['accounts']:
            o.append('    {%s},' % ', '.join(cpp_string(x) for x in a))
        o.append('};')
        o.append('constexpr TEntryRow k%sEntries[] = {' % key.capitalize())
        for e in c['entries']:
            val = e['val'] if '.' in e['val'] else e['val'] + '.0'
            o.append('    {%d, %s, %d, %d, %d, %d, %d, %d, %d, %s, %d, %d, %s, %du, %d, %d, %s, %s, %s, %s, %s},' % (
                e['id'], 'true' if e['parent'] is not None else 'false',
                e['parent'] if e['parent'] is not None else 0, e['cls'], e['it'], e['ia'], e['ib'],
                e['im'], e['type'], 'true' if e['defpays'] else 'false', e['fpay'], e['paystart'], val,
                e['show'],
                e['panel'], e['image'], cpp_string(e['name']), cpp_string(e['hint']),
                cpp_string(e['acc']), cpp_string(';'.join(e['props'])), cpp_string(e['parties'])))
        o.append('};')
        o.append('constexpr TChartRows k%sChart = {k%sTypes, %d, k%sAccounts, %d, k%sEntries, %d};' % (
            key.capitalize(), key.capitalize(), len(c['types']), key.capitalize(), len(c['accounts']),
            key.capitalize(), len(c['entries'])))
    o.append('')
    o.append('}  // namespace')
    o.append('')
    o.append('const TChartRows& DefaultChartRows(TProduct Product) {')
    o.append('  switch (Product) {')
    for key, prod in PRODUCTS[1:]:
        o.append('    case %s:' % prod)
        o.append('      return k%sChart;' % key.capitalize())
    o.append('    default:')
    o.append('      return kKxChart;')
    o.append('  }')
    o.append('}')
    o.append('')
    o.append('}  // namespace zq::defchart')
    text = '\n'.join(o) + '\n'
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    old = None
    if os.path.exists(out_path):
        with open(out_path, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(out_path, 'w', encoding='utf-8') as f:
            f.write(text)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    data, root, out = argv[1], argv[2], argv[3]
    try:
        modes = read_enum(os.path.join(root, 'foundation', 'ZQFnDecl.h'), 'TFormMode')
        classes = read_class_rows(os.path.join(root, 'items', 'core', 'ZQFnItemClasses.cpp'))
        charts = {key: read_chart(os.path.join(data, 'chart_%s.txt' % key), modes, classes)
                  for key, _ in PRODUCTS}
        emit(charts, out)
    except DataError as e:
        sys.stderr.write('gen_charts.py: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
