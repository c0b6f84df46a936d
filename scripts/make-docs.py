#!/usr/bin/python3
"""Writes the two reference documents that the program carries:

    resources/algorithms-reference.pdf   the 27 algorithms, their names and the
                                         labels of their eight parameters
    resources/midi-implementation.pdf    the MIDI-mappable functions in their groups

from the program's own tables (src/editor/AlgorithmCatalogue.cpp and
src/settings/MidiFunctionTable.cpp), so the documents say what the program
does. The output is the same, byte for byte, on every run.

    /usr/bin/python3 scripts/make-docs.py [--out FOLDER]
    /usr/bin/python3 scripts/make-docs.py --check   (are the committed files up to date?)

Needs Debian's python3-reportlab (run with /usr/bin/python3).
"""

import argparse
import filecmp
import os
import re
import sys
import tempfile

from reportlab import rl_config

rl_config.invariant = 1  # fixed dates and document ids: reproducible bytes

from reportlab.lib import colors
from reportlab.lib.enums import TA_LEFT
from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import KeepTogether, Paragraph, SimpleDocTemplate, Table, TableStyle

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---------------------------------------------------------------------------
# Reading the program's tables


def c_strings(text):
    """The C string literals of a piece of source, unescaped, in order."""
    out = []
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', text):
        out.append(re.sub(r'\\(.)', lambda e: {'n': '\n', 't': '\t'}.get(e.group(1), e.group(1)), m.group(1)))
    return out


def block_after(source, marker):
    """The text of the brace block that follows marker (the initialiser of a table)."""
    start = source.index(marker)
    start = source.index('{', start + len(marker))
    depth = 0
    for i in range(start, len(source)):
        if source[i] == '{':
            depth += 1
        elif source[i] == '}':
            depth -= 1
            if depth == 0:
                return source[start:i + 1]
    raise ValueError('unterminated block after ' + marker)


def strip_comments(source):
    source = re.sub(r'/\*.*?\*/', '', source, flags=re.S)
    return re.sub(r'//[^\n]*', '', source)


def read_algorithms():
    path = os.path.join(ROOT, 'src', 'editor', 'AlgorithmCatalogue.cpp')
    with open(path, encoding='utf-8') as f:
        source = strip_comments(f.read())

    delays = c_strings(block_after(source, 'delayAlgorithmNames'))
    reverbs = c_strings(block_after(source, 'reverbAlgorithmNames'))
    short = c_strings(block_after(source, 'algorithmShortNames'))
    labels_block = block_after(source, 'labelSets[numAlgorithms][numSlots] =')
    rows = [c_strings(r) for r in re.findall(r'\{([^{}]*)\}', labels_block)]

    # a trailing "" is each name table's value for an index out of range
    delays = [d for d in delays if d][:16]
    reverbs = [r for r in reverbs if r][:11]
    short = [s for s in short if s][:27]
    if len(delays) != 16 or len(reverbs) != 11 or len(short) != 27 or len(rows) != 27 \
            or any(len(r) != 8 for r in rows):
        sys.exit('make-docs: the algorithm catalogue did not read as 16 + 11 algorithms with 8 labels each')

    algorithms = []
    for position in range(27):
        if position < 16:
            ident, name, kind = position, delays[position], 'Delay'
        else:
            ident, name, kind = position - 16 + 32, reverbs[position - 16], 'Reverb'
        algorithms.append({'id': ident, 'name': name, 'short': short[position], 'kind': kind,
                           'labels': rows[position]})
    return algorithms


def read_midi_functions():
    path = os.path.join(ROOT, 'src', 'settings', 'MidiFunctionTable.cpp')
    with open(path, encoding='utf-8') as f:
        source = strip_comments(f.read())

    groups = []
    for m in re.finditer(r'\{\s*"((?:[^"\\]|\\.)*)"\s*,\s*(\d+)\s*,\s*(\d+)\s*\}',
                         block_after(source, 'const Group groups[numGroups] =')):
        groups.append({'name': m.group(1), 'first': int(m.group(2)), 'count': int(m.group(3))})

    functions = []
    for m in re.finditer(r'\{\s*"((?:[^"\\]|\\.)*)"\s*,\s*"((?:[^"\\]|\\.)*)"\s*\}',
                         block_after(source, 'const Function functions[numFunctions] =')):
        functions.append({'name': m.group(1).strip(), 'range': m.group(2)})

    if len(groups) != 7 or len(functions) != 79 or sum(g['count'] for g in groups) != 79:
        sys.exit('make-docs: the MIDI function table did not read as 79 functions in 7 groups')
    return groups, functions


def read_midi_footnotes():
    """The footnotes the MIDI panel prints under its table ("(*) ..."), as the panel has them."""
    path = os.path.join(ROOT, 'src', 'settings', 'QZ_midiPanel.cpp')
    with open(path, encoding='utf-8') as f:
        notes = [s for s in c_strings(strip_comments(f.read())) if s.startswith('(*)')]
    if not notes:
        sys.exit('make-docs: the MIDI panel has no footnote for the functions marked *')
    return notes


# ---------------------------------------------------------------------------
# Look

INK = colors.HexColor('#231c1f')
PAPER_DARK = colors.HexColor('#2c2c2c')
ROW_TINT = colors.HexColor('#efe9db')
RULE = colors.HexColor('#9a8f86')


def register_fonts():
    fonts = os.path.join(ROOT, 'resources', 'fonts')
    for name, file in (('Barlow', 'Barlow-Regular.ttf'), ('Barlow-Medium', 'Barlow-Medium.ttf'),
                       ('Barlow-Bold', 'Barlow-Bold.ttf')):
        pdfmetrics.registerFont(TTFont(name, os.path.join(fonts, file)))


STYLES = {
    'title': ParagraphStyle('title', fontName='Barlow-Bold', fontSize=20, leading=24, textColor=INK,
                            spaceAfter=4),
    'lead': ParagraphStyle('lead', fontName='Barlow', fontSize=10, leading=13, textColor=INK,
                           spaceAfter=10),
    'heading': ParagraphStyle('heading', fontName='Barlow-Bold', fontSize=13, leading=16, textColor=INK,
                              spaceBefore=8, spaceAfter=4),
    'cell': ParagraphStyle('cell', fontName='Barlow', fontSize=8.5, leading=10, textColor=INK, alignment=TA_LEFT),
    'cellBold': ParagraphStyle('cellBold', fontName='Barlow-Medium', fontSize=8.5, leading=10, textColor=INK),
    'note': ParagraphStyle('note', fontName='Barlow', fontSize=8.5, leading=10, textColor=INK, spaceBefore=3),
    'head': ParagraphStyle('head', fontName='Barlow-Bold', fontSize=8.5, leading=10, textColor=colors.white),
}


def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def cell(text, style='cell'):
    return Paragraph(escape(text), STYLES[style])


def table(rows, widths):
    t = Table(rows, colWidths=widths, repeatRows=1)
    t.setStyle(TableStyle([
        ('BACKGROUND', (0, 0), (-1, 0), PAPER_DARK),
        ('ROWBACKGROUNDS', (0, 1), (-1, -1), [colors.white, ROW_TINT]),
        ('LINEBELOW', (0, 0), (-1, -1), 0.25, RULE),
        ('BOX', (0, 0), (-1, -1), 0.5, PAPER_DARK),
        ('VALIGN', (0, 0), (-1, -1), 'MIDDLE'),
        ('TOPPADDING', (0, 0), (-1, -1), 3),
        ('BOTTOMPADDING', (0, 0), (-1, -1), 3),
        ('LEFTPADDING', (0, 0), (-1, -1), 4),
        ('RIGHTPADDING', (0, 0), (-1, -1), 4),
    ]))
    return t


def footer(title):
    def draw(canvas, doc):
        canvas.saveState()
        canvas.setFont('Barlow', 8)
        canvas.setFillColor(RULE)
        width, _ = doc.pagesize
        canvas.drawString(doc.leftMargin, 10 * mm, 'DA Ridora 1.5.3  \u2013  ' + title)
        canvas.drawRightString(width - doc.rightMargin, 10 * mm, 'Page %d' % doc.page)
        canvas.restoreState()
    return draw


def build(path, pagesize, title, story):
    doc = SimpleDocTemplate(path, pagesize=pagesize, leftMargin=14 * mm, rightMargin=14 * mm,
                            topMargin=14 * mm, bottomMargin=18 * mm, title=title, author='Quenbridge',
                            subject='Aurelmontane', creator='DA Ridora make-docs.py')
    doc.build(story, onFirstPage=footer(title), onLaterPages=footer(title))


# ---------------------------------------------------------------------------
# The documents


def algorithms_reference(path, algorithms):
    title = 'Algorithms Reference'
    story = [
        Paragraph('Aurelmontane ' + title, STYLES['title']),
        Paragraph('The 27 algorithms that DSP-X and DSP-Y can run: 16 delays and 11 reverbs, each with its '
                  'name on the pedal\'s display and the parameters of its eight parameter slots. '
                  'A dash marks a slot the algorithm does not use.', STYLES['lead']),
    ]
    page_width = landscape(A4)[0] - 28 * mm
    widths = [26, 118, 50] + [(page_width - 194) / 8.0] * 8
    for kind, heading in (('Delay', 'Delays'), ('Reverb', 'Reverbs')):
        rows = [[cell(h, 'head') for h in ['Id', 'Algorithm', 'Display'] + ['Param %d' % i for i in range(1, 9)]]]
        for a in (a for a in algorithms if a['kind'] == kind):
            rows.append([cell(str(a['id'])), cell(a['name'], 'cellBold'), cell(a['short'])]
                        + [cell(label) for label in a['labels']])
        story.append(KeepTogether([Paragraph(heading, STYLES['heading']), table(rows, widths)]))
    build(path, landscape(A4), title, story)


def midi_implementation(path, groups, functions, footnotes):
    title = 'MIDI Implementation Chart'
    story = [
        Paragraph('Aurelmontane ' + title, STYLES['title']),
        Paragraph('The pedal follows MIDI control-change messages on the MIDI channel chosen in its global '
                  'settings. Each of the 79 functions below is driven by one CC number; the table gives the '
                  'factory assignment, which the MIDI CC number mapping of DA Ridora can change, and the '
                  'values the function expects.', STYLES['lead']),
    ]
    page_width = A4[0] - 28 * mm
    widths = [44, 190, 52, page_width - 286]
    for number, g in enumerate(groups, start=1):
        rows = [[cell(h, 'head') for h in ('Function', 'Name', 'Factory CC', 'Values')]]
        for i in range(g['first'], g['first'] + g['count']):
            rows.append([cell(str(i)), cell(functions[i]['name'], 'cellBold'), cell(str(i)),
                         cell(functions[i]['range'])])
        block = [Paragraph('%d. %s' % (number, g['name']), STYLES['heading']), table(rows, widths)]
        # a function marked * carries the panel's footnote under its group
        if any(functions[i]['name'].endswith('*') for i in range(g['first'], g['first'] + g['count'])):
            block += [Paragraph(escape(note), STYLES['note']) for note in footnotes]
        story.append(KeepTogether(block))
    build(path, A4, title, story)


def write_all(folder):
    register_fonts()
    os.makedirs(folder, exist_ok=True)
    algorithms_reference(os.path.join(folder, 'algorithms-reference.pdf'), read_algorithms())
    groups, functions = read_midi_functions()
    midi_implementation(os.path.join(folder, 'midi-implementation.pdf'), groups, functions, read_midi_footnotes())


def main():
    parser = argparse.ArgumentParser(description='Writes the two reference documents.')
    parser.add_argument('--out', default=os.path.join(ROOT, 'resources'), help='output folder')
    parser.add_argument('--check', action='store_true',
                        help='write into a temporary folder and compare with the files in resources/')
    args = parser.parse_args()

    if not args.check:
        write_all(args.out)
        return

    with tempfile.TemporaryDirectory() as folder:
        write_all(folder)
        stale = [name for name in ('algorithms-reference.pdf', 'midi-implementation.pdf')
                 if not filecmp.cmp(os.path.join(folder, name), os.path.join(ROOT, 'resources', name), shallow=False)]
    if stale:
        sys.exit('make-docs: out of date, run scripts/make-docs.py: ' + ', '.join(stale))
    print('make-docs: both documents are up to date')


if __name__ == '__main__':
    main()
