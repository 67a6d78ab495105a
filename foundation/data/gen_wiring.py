#!/usr/bin/env python3
"""The wiring of the default charts: which accounts each product's chart posts and who reads them.

    python3 gen_wiring.py <source root>            writes foundation/data/WIRING.md
    python3 gen_wiring.py <source root> --check    fails when WIRING.md is not what the chart and
                                                   the code give, or when an account is posted and
                                                   read by nothing, or read and posted by nothing,
                                                   without a reason in wiring_exceptions.txt

Posted: an account an entry of the product's chart names in its account expressions. An entry's
own account (its decimal ID, which every item with accounts posts) is listed only where an
expression names it or the code reads it.

Read: an account the library code names as a text (a string literal, or one account of a
comma-separated literal), comments left out: in the product's engine folder, or in the code every
product shares (the items, the model and its services, the pipeline). The engines' plan-side
accounts (the Canadian engine's "Plan" slots, the opening copies of the other engines) and their
lookups by name (a balance value read by a literal name) are the reads the reverse check takes:
each must be posted by an entry of the chart or written by some code (a literal given to a posting
call or an item's accounts), or have a reason.

wiring_exceptions.txt: one line a reason, "<product> <account> <posted|read> <reason>"; a reason
no longer needed fails the check too, so the file never keeps a stale one.
"""
import os
import re
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gen_charts import DataError, PRODUCTS, read_chart, read_class_rows, read_enum  # noqa: E402

NAMES = {'kx': 'Canadian personal', 'us': 'US personal', 'corp': 'corporate', 'trust': 'trust'}
ENGINE = {'kx': 'projection/personal', 'us': 'projection/personal/us', 'corp': 'projection/corporate',
          'trust': 'projection/trust'}
SHARED = ['items', 'model', 'pipeline', 'foundation']
ACC_RE = re.compile(r'^-?[A-Za-z0-9_]+$')
# A balance value read by a literal name.
LOOKUP_RE = re.compile(r"\b(?:FindVal|FindValX|FindValXX|CurPartyBalanceValue|PartyBalanceValue|bal|bv|balance|v|BalVal|BV|SUMNamed)"
                       r'\(\s*"([A-Za-z0-9_]+)"')
# A literal handed to a posting call or made an item's accounts.
WRITE_RE = re.compile(r'\b(?:SummOrAdd|SummOrAddDate|FindOrAdd|SetAccounts|EnableAccount|AddAccounts|'
                      r'SumInto|PostTo|SetBalance)\(\s*(?:[^,()]*,\s*)?"([^"]*)"')
PLAN_SLOT_RE = re.compile(r'X\(\w+,\s*"([^"]+)",\s*(Own|Plan|Always)')
COPY_RE = re.compile(r'\{\s*an\w+,\s*"([A-Za-z0-9_]+)"\s*\}')
# The balance lines by the group of their order key: a declared account of a group is a part of the
# group's total and is posted with what the total is summed from.
BREAKDOWN = {'01': {'A', 'FA'}, '07': {'L'}, '03': {'I'}, '05': {'E'}}
TOTALS = {'A1', 'FA1', 'L', 'I1', 'E1', 'TI1', 'NW', 'CF', 'FA1MBA', 'FA1MBAL'}
STRING_RE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


COMMENT_RE = re.compile(r'//[^\n]*|/\*.*?\*/|("(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\')', re.S)


def strip_comments(text):
    return COMMENT_RE.sub(lambda m: m.group(1) or ' ', text)


def sources(root, folder, exclude=()):
    base = os.path.join(root, folder)
    for d, subs, files in os.walk(base):
        rel = os.path.relpath(d, root)
        subs[:] = sorted(s for s in subs if os.path.join(rel, s) not in exclude and s != 'data')
        for f in sorted(files):
            if f.endswith(('.cpp', '.h')):
                p = os.path.join(d, f)
                with open(p, encoding='utf-8', errors='replace') as fh:
                    yield os.path.relpath(p, root), strip_comments(fh.read())


AN_RE = re.compile(r'\b(?:an|ka)([A-Za-z0-9_]+)\b')


def literal_names(text, acnum=()):
    names = {m.group(1) for m in AN_RE.finditer(text) if m.group(1) in acnum} if acnum else set()
    for m in STRING_RE.finditer(text):
        for part in m.group(1).split(','):
            part = part.strip()
            if part.startswith('-') or part.startswith('^') or part.startswith('*'):
                part = part[1:]
            part = part.split(':', 1)[0]
            if part and ACC_RE.match(part):
                names.add(part)
    return names


def expr_account(expr):
    acc = expr[1:] if expr[0] in '*+=/-^@#~' else expr
    return acc.split(':', 1)[0]


class Code:
    """What the library code names, reads and writes, by folder."""

    def __init__(self, root):
        with open(os.path.join(HERE, 'acnum.txt'), encoding='utf-8') as f:
            acnum = {l.split()[0][2:] for l in f if l.strip() and not l.startswith('#') and l.startswith('an')}
        self.named = {}    # folder key -> set of names
        self.reads = {}    # folder key -> {name: first file}
        self.writes = set()
        self.own = set()   # accounts the engines own
        self.items = set()  # accounts the items name (their accounts set in code)
        for rel, text in sources(root, 'items'):
            self.items |= literal_names(text)
        folders = {'shared': SHARED}
        for key, path in ENGINE.items():
            folders[key] = [path]
        excl = {'kx': ('projection/personal/us',)}
        for key, paths in folders.items():
            names, reads = set(), {}
            for path in paths:
                for rel, text in sources(root, path, excl.get(key, ())):
                    names |= literal_names(text, acnum)
                    for m in WRITE_RE.finditer(text):
                        for part in m.group(1).split(','):
                            part = expr_account(part.strip()) if part.strip() else ''
                            if part:
                                self.writes.add(part)
                    for m in PLAN_SLOT_RE.finditer(text):
                        if m.group(2) == 'Plan':
                            reads.setdefault(m.group(1), rel)
                        else:
                            self.own.add(m.group(1))
                    if key != 'shared':
                        for m in COPY_RE.finditer(text):
                            reads.setdefault(m.group(1), rel)
                        for m in LOOKUP_RE.finditer(text):
                            reads.setdefault(m.group(1), rel)
            self.named[key] = names
            self.reads[key] = reads


def read_exceptions(path):
    ex = {}
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            parts = line.split(None, 3)
            if len(parts) != 4 or parts[0] not in NAMES or parts[2] not in ('posted', 'read'):
                raise DataError('wiring_exceptions.txt:%d: "<product> <account> <posted|read> <reason>"' % n)
            ex[(parts[0], parts[1], parts[2])] = parts[3]
    return ex


def reason(ex, used, key, acc, kind):
    import fnmatch
    for k, why in ex.items():
        if k[0] == key and k[2] == kind and fnmatch.fnmatchcase(acc, k[1]):
            used.add(k)
            return why
    return ''


def wiring(root):
    modes = read_enum(os.path.join(root, 'foundation', 'ZQFnDecl.h'), 'TFormMode')
    classes = read_class_rows(os.path.join(root, 'items', 'core', 'ZQFnItemClasses.cpp'))
    code = Code(root)
    ex = read_exceptions(os.path.join(HERE, 'wiring_exceptions.txt'))
    used = set()
    faults = []
    out = ['# The wiring of the default charts', '',
           'Generated by `foundation/data/gen_wiring.py` from the chart tables of this folder and the '
           'library code; the test ChartWiring checks that it is up to date and that every account is '
           'wired. Do not edit: edit the charts, the code or `wiring_exceptions.txt`.', '',
           'For each product: every account an entry of its default chart posts (the entries that post '
           'it, and where the code reads it: the product\'s engine, or the code every product shares), '
           'then every account its engine reads as the plan\'s (a plan-side account, an opening copy, a '
           'balance value read by name) that no entry of the chart posts, with what writes it. "engine" '
           'is the product\'s engine folder, "shared" the items, the model, its services and the '
           'pipeline.', '']
    for key, _ in PRODUCTS:
        chart = read_chart(os.path.join(HERE, 'chart_%s.txt' % key), modes, classes)
        entry_ids = {str(e['id']) for e in chart['entries']}
        prepared = set()
        lines = os.path.join(HERE, 'lines_%s.txt' % key)
        if os.path.exists(lines):
            with open(lines, encoding='utf-8') as f:
                prepared = {l.strip()[2:] for l in f if l.startswith('an')}
        posted = {}
        for e in chart['entries']:
            for expr in filter(None, (x.strip() for x in e['acc'].split(','))):
                acc = expr_account(expr)
                if 'n' in acc and re.search(r'n(\d|_|$)', acc):
                    continue
                posted.setdefault(acc, []).append(e['id'])
        out.append('## %s (`chart_%s.txt`)' % (NAMES[key][0].upper() + NAMES[key][1:], key))
        out.append('')
        out.append('| Account | Posted by entries | Read by | Note |')
        out.append('|---|---|---|---|')
        declared = {a[0]: a for a in chart['accounts']}
        by_entry = {}
        for e in chart['entries']:
            by_entry[e['id']] = {expr_account(x.strip()) for x in e['acc'].split(',') if x.strip()}
        for acc in sorted(posted):
            readers = [w for w, k in (('engine', key), ('shared', 'shared')) if acc in code.named[k]]
            note = reason(ex, used, key, acc, 'posted')
            group = declared[acc][3][:2] if acc in declared else ''
            feeders = BREAKDOWN.get(group)
            if feeders and acc not in feeders and acc not in TOTALS:
                alone = [i for i in posted[acc] if not by_entry[i] & feeders]
                if alone:
                    faults.append('%s: %s is a part of %s but entries %s post it without %s' % (
                        key, acc, declared[acc][1], ', '.join(map(str, alone[:5])), ' or '.join(sorted(feeders))))
                elif not readers:
                    readers = ['the balance report, as a part of ' + '/'.join(sorted(feeders))]
            if not readers and not note:
                faults.append('%s: %s is posted (entries %s) and read by nothing' % (
                    key, acc, ', '.join(map(str, posted[acc][:5]))))
            ids = ', '.join(str(i) for i in posted[acc][:8]) + (' ...' if len(posted[acc]) > 8 else '')
            out.append('| %s | %s | %s | %s |' % (acc, ids, ', '.join(readers) or '**nothing**', note))
        out.append('')
        unposted = []
        for acc, where in sorted(code.reads[key].items()):
            if acc in posted or acc in code.own:
                continue
            if acc in entry_ids:
                continue  # an entry's own account: posted by its items
            if re.fullmatch(r'-?\d+', acc):
                unposted.append((acc, where, 'no entry', 'an entry this chart does not hold'))
                continue
            if acc in prepared:
                unposted.append((acc, where, 'the engine (a line it prepares every year)', ''))
                continue
            if acc.endswith('_') and acc in code.named['shared']:
                unposted.append((acc, where, 'shared code (one account a party, the name followed by its ID)', ''))
                continue
            if acc in code.writes or acc in code.items:
                unposted.append((acc, where, 'code' if acc in code.writes else 'an item\'s accounts', ''))
                continue
            note = reason(ex, used, key, acc, 'read')
            if not note:
                faults.append('%s: %s is read (%s) and posted by nothing' % (key, acc, where))
            unposted.append((acc, where, '**nothing**', note))
        out.append('Read by the engine as the plan\'s, posted by no entry of the chart:')
        out.append('')
        out.append('| Account | Read in | Written by | Note |')
        out.append('|---|---|---|---|')
        for acc, where, by, note in unposted:
            out.append('| %s | `%s` | %s | %s |' % (acc, where, by, note))
        out.append('')
    for k in sorted(set(ex) - used):
        faults.append('wiring_exceptions.txt: the reason for %s %s %s is not needed' % k)
    return '\n'.join(out) + '\n', faults


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != '--check'):
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    target = os.path.join(HERE, 'WIRING.md')
    try:
        text, faults = wiring(root)
    except DataError as e:
        sys.stderr.write('gen_wiring.py: %s\n' % e)
        return 1
    if len(argv) == 2:
        with open(target, 'w', encoding='utf-8') as f:
            f.write(text)
        for f in faults:
            sys.stderr.write('gen_wiring.py: %s\n' % f)
        return 1 if faults else 0
    old = open(target, encoding='utf-8').read() if os.path.exists(target) else ''
    ok = True
    if old != text:
        sys.stderr.write('gen_wiring.py: foundation/data/WIRING.md is not what the charts and the code give; '
                         'run python3 foundation/data/gen_wiring.py .\n')
        ok = False
    for f in faults:
        sys.stderr.write('gen_wiring.py: %s\n' % f)
        ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
