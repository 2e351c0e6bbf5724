#!/usr/bin/env python3
"""Every link between the README and the pages of docs/ leads somewhere: the file exists and,
for a link into a page, the heading its anchor names is there (GitHub's anchors).
   doc_links.py SOURCE_DIR"""
import glob, os, re, sys


def anchors(path):
    found, fence = set(), False
    for line in open(path, encoding='utf-8'):
        if line.startswith('```'):
            fence = not fence
        elif not fence and (m := re.match(r'^#{1,6} (.*)$', line.rstrip('\n'))):
            found.add(re.sub(r'[^\w\- ]', '', m.group(1).lower()).replace(' ', '-'))
    return found


def links(path):
    fence = False
    for line in open(path, encoding='utf-8'):
        if line.startswith('```'):
            fence = not fence
            continue
        if not fence:
            yield from re.findall(r'\]\(([^)\s]+)\)', re.sub(r'`[^`]*`', '', line))


root = sys.argv[1]
broken = []
for page in [os.path.join(root, 'README.md')] + sorted(glob.glob(os.path.join(root, 'docs', '*.md'))):
    for link in links(page):
        if re.match(r'[a-z]+:', link):
            continue
        target, _, anchor = link.partition('#')
        path = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
        if not os.path.exists(path):
            broken.append(f'{os.path.relpath(page, root)}: {link}: no such file')
        elif anchor and path.endswith('.md') and anchor not in anchors(path):
            broken.append(f'{os.path.relpath(page, root)}: {link}: no such heading')
print('\n'.join(broken) or 'every link leads somewhere')
sys.exit(1 if broken else 0)
