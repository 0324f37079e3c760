#!/usr/bin/env python3
"""Renders an HTML page in headless Chromium and checks what a reader sees.

    check_page.py PAGE.html [--png OUT.png] [--window-size W,H] [--dark]
                  [--expect 'SELECTOR OP N']... [--expect-text TEXT]...
                  [--measure 'MEASURE OP X']... [--shown 'CSS OP N']...
                  [--pdf OUT.pdf] [--max-pages N] [--self-contained]
                  [--dom OUT.html] [--timeout SECONDS]

The page is loaded twice from its own folder, each time in a fresh profile:
once to dump the DOM once its scripts have run, with the console logged,
once for a screenshot. It fails (status 1) when a script throws an uncaught
error, when the screenshot is blank (fewer than --min-colours colours, or
fewer than --min-ink pixels off its background colour), when an
expectation does not hold, or, with --self-contained, when an element would
load anything from outside the page.

With --dark every run prefers a dark colour scheme. --measure and --shown
are checked in a third run, at the window's size, on a copy of the page with
a script added that measures the laid-out page: MEASURE is one of

  chart-text-px      the smallest size at which chart text is drawn, in CSS
                     pixels (its font size times its chart's scale)
  overflow-px        how far the page is wider than the window
  table-overflow-px  how far a table, but the two of a row per day that
                     scroll, is wider than its box
  day-column-px      how far the day cells of a table of a row per day move
                     once its box is scrolled to its right end (0 when they
                     stick)
  background-light   the page background's luminance, 0 (black) to 1
  chart-text-light   the luminance of the first shown chart text's fill

and --shown counts the elements a CSS selector finds that are laid out.
--pdf prints the page to a PDF file (A4, as its style sheet asks), which
must have at most --max-pages pages and at least --min-page-text characters
of text on each page (the text needs pdftotext; pages are counted by their
objects without it).

SELECTOR is a chain of compound selectors separated by spaces, each one a tag
name and/or #id, .class, [attr] or [attr=value] parts, the chain meaning
"inside": `svg.chart`, `table.days tr`, `svg.chart title`. OP is one of
= == >= <= > <, and `SELECTOR` alone means `SELECTOR >= 1`.

The browser is $CHROMIUM, else the first of chromium-headless-shell and
chromium found on PATH; without one the check says so and ends with status
77, which CTest reports as skipped. Status 2: a bad command line.
"""

import argparse
import collections
import html.parser
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
BROWSERS = ("chromium-headless-shell", "chromium")
QUIET_FLAGS = (
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--hide-scrollbars",
    # Lets timers and load handlers run before the dump or the picture,
    # without waiting for them in real time.
    "--virtual-time-budget=3000",
)
# Console lines as Chromium logs them with --enable-logging=stderr.
CONSOLE_LINE = re.compile(r':CONSOLE(?:\(\d+\))?(?::\d+)?\] "(.*)", source: (.*)$')
VOID_ELEMENTS = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link",
    "meta", "param", "source", "track", "wbr",
}
# Attributes through which an element loads something.
LOADING_ATTRIBUTES = {"src", "href", "xlink:href", "data", "poster", "srcset"}


class Failure(Exception):
    pass


# Added at the end of a copy of the page; writes its findings as JSON into a
# <pre>, which the DOM dump carries out.
MEASURE_SCRIPT = r"""<script>
(() => {
  const shown = e => e.getClientRects().length > 0;
  const luminance = colour => {
    const v = (colour.match(/[\d.]+/g) || [0, 0, 0]).slice(0, 3).map(Number);
    const lin = c => { c /= 255; return c <= 0.04045 ? c / 12.92
                                     : Math.pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(v[0]) + 0.7152 * lin(v[1]) + 0.0722 * lin(v[2]);
  };
  const texts = [...document.querySelectorAll("svg.chart text")].filter(shown);
  const sizes = texts.map(t => parseFloat(getComputedStyle(t).fontSize) *
                               t.getScreenCTM().a);
  let moved = 0;
  for (const box of document.querySelectorAll(".scroll")) {
    const cells = [...box.querySelectorAll(
        "table.days tbody th, table.tableau tbody th")];
    if (!cells.length) continue;
    const before = cells.map(c => c.getBoundingClientRect().left);
    box.scrollLeft = box.scrollWidth;
    cells.forEach((c, i) => {
      moved = Math.max(moved, Math.abs(c.getBoundingClientRect().left -
                                       before[i]));
    });
    box.scrollLeft = 0;
  }
  let wider = 0;
  for (const table of document.querySelectorAll(
           "table:not(.days):not(.tableau)")) {
    if (shown(table)) {
      wider = Math.max(wider, table.getBoundingClientRect().width -
                                  table.parentElement.clientWidth);
    }
  }
  const out = {
    "table-overflow-px": wider,
    "chart-text-px": sizes.length ? Math.min(...sizes) : null,
    "overflow-px": document.documentElement.scrollWidth - innerWidth,
    "day-column-px": moved,
    "background-light": luminance(getComputedStyle(document.body)
                                      .backgroundColor),
    "chart-text-light": texts.length ? luminance(getComputedStyle(texts[0])
                                                     .fill) : null,
    "shown": {},
  };
  for (const selector of SELECTORS) {
    out.shown[selector] =
        [...document.querySelectorAll(selector)].filter(shown).length;
  }
  const pre = document.createElement("pre");
  pre.id = "check-page-measures";
  pre.textContent = JSON.stringify(out);
  document.body.append(pre);
})();
</script>"""
MEASURES = ("chart-text-px", "overflow-px", "table-overflow-px", "day-column-px",
            "background-light", "chart-text-light")
DARK_FLAG = "--blink-settings=preferredColorScheme=0"


# PNG -----------------------------------------------------------------------

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def _add_bytes(a, b):
    """Bytewise (a + b) mod 256 of two equally long byte strings at once."""
    n = len(a)
    x = int.from_bytes(a, "little")
    y = int.from_bytes(b, "little")
    low = int.from_bytes(b"\x7f" * n, "little")
    high = int.from_bytes(b"\x80" * n, "little")
    return ((((x & low) + (y & low)) ^ ((x ^ y) & high))).to_bytes(n, "little")


def _unfilter(kind, row, prior, bpp):
    if kind == 0:
        return bytes(row)
    if kind == 2:
        return _add_bytes(row, prior)
    out = bytearray(row)
    n = len(out)
    if kind == 1:
        for i in range(bpp, n):
            out[i] = (out[i] + out[i - bpp]) & 0xFF
    elif kind == 3:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + ((left + prior[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(n):
            a = out[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            if pa <= pb and pa <= pc:
                predicted = a
            elif pb <= pc:
                predicted = b
            else:
                predicted = c
            out[i] = (out[i] + predicted) & 0xFF
    else:
        raise Failure("the PNG has a row with unknown filter %d" % kind)
    return bytes(out)


def png_rows(data):
    """(width, height, channels, rows of pixel bytes) of an 8-bit,
    non-interlaced PNG without a palette, such as a Chromium screenshot."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG file")
    at, header, compressed = 8, None, []
    while at + 8 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise Failure("the PNG file is cut short")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        raise Failure("the PNG file has no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise Failure("unexpected PNG kind: depth %d, colour type %d, "
                      "interlace %d" % (depth, colour, interlace))
    try:
        raw = zlib.decompress(b"".join(compressed))
    except zlib.error as error:
        raise Failure("the PNG data cannot be decompressed: %s" % error)
    channels = CHANNELS[colour]
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise Failure("the PNG data has %d bytes, not %d"
                      % (len(raw), height * (stride + 1)))
    rows, prior = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        prior = _unfilter(raw[start], raw[start + 1:start + 1 + stride],
                          prior, channels)
        rows.append(prior)
    return width, height, channels, rows


def colour_counts(channels, rows):
    counts = collections.Counter()
    for row in rows:
        counts.update(zip(*(row[c::channels] for c in range(channels))))
    return counts


def check_not_blank(png_path, min_colours, min_ink):
    """A summary of the picture; fails when it has fewer than `min_colours`
    colours or fewer than `min_ink` pixels off its background (its most
    common colour)."""
    with open(png_path, "rb") as file:
        width, height, channels, rows = png_rows(file.read())
    counts = colour_counts(channels, rows)
    background, most = counts.most_common(1)[0]
    ink = width * height - most
    summary = ("%dx%d, %d colours, %d pixels off the background %s"
               % (width, height, len(counts), ink,
                  "#" + "".join("%02x" % v for v in background[:3])))
    if len(counts) < min_colours or ink < min_ink:
        raise Failure("the screenshot is blank: " + summary)
    return summary


# DOM -----------------------------------------------------------------------

class Element:
    def __init__(self, tag, attributes, parent):
        self.tag = tag
        self.attributes = attributes
        self.parent = parent


class DomReader(html.parser.HTMLParser):
    """The elements of a serialised DOM, each with its parent, and its text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.text = []
        self._open = []

    def handle_starttag(self, tag, attrs):
        parent = self._open[-1] if self._open else None
        element = Element(tag, {k: (v or "") for k, v in attrs}, parent)
        self.elements.append(element)
        if tag not in VOID_ELEMENTS:
            self._open.append(element)

    def handle_startendtag(self, tag, attrs):
        parent = self._open[-1] if self._open else None
        self.elements.append(
            Element(tag, {k: (v or "") for k, v in attrs}, parent))

    def handle_endtag(self, tag):
        for depth in range(len(self._open) - 1, -1, -1):
            if self._open[depth].tag == tag:
                del self._open[depth:]
                return

    def handle_data(self, data):
        if not any(e.tag in ("script", "style") for e in self._open[-1:]):
            self.text.append(data)


COMPOUND = re.compile(
    r"([a-zA-Z][\w-]*|\*)?((?:#[\w-]+|\.[\w-]+|\[[\w:-]+(?:=[^\]]*)?\])*)$")
PART = re.compile(r"#([\w-]+)|\.([\w-]+)|\[([\w:-]+)(?:=([^\]]*))?\]")


def parse_compound(text):
    match = COMPOUND.match(text)
    if not match or not text:
        raise ValueError("cannot read the selector part %r" % text)
    tag = match.group(1) if match.group(1) not in (None, "*") else None
    tests = []
    for id_, class_, name, value in PART.findall(match.group(2)):
        if id_:
            tests.append(("id", id_))
        elif class_:
            tests.append(("class", class_))
        else:
            tests.append(("attr", (name, value.strip("\"'") if value else None)))
    return tag, tests


def matches_compound(element, compound):
    tag, tests = compound
    if tag is not None and element.tag != tag.lower():
        return False
    for kind, value in tests:
        if kind == "id" and element.attributes.get("id") != value:
            return False
        if kind == "class" and value not in element.attributes.get(
                "class", "").split():
            return False
        if kind == "attr":
            name, wanted = value
            if name not in element.attributes:
                return False
            if wanted is not None and element.attributes[name] != wanted:
                return False
    return True


def matches(element, chain):
    if not matches_compound(element, chain[-1]):
        return False
    rest = chain[:-1]
    ancestor = element.parent
    while rest and ancestor is not None:
        if matches_compound(ancestor, rest[-1]):
            rest = rest[:-1]
        ancestor = ancestor.parent
    return not rest


EXPECTATION = re.compile(r"^(.*?)\s*(>=|<=|==|=|>|<)\s*(\d+)$")
COMPARE = {
    "=": lambda a, b: a == b, "==": lambda a, b: a == b,
    ">=": lambda a, b: a >= b, "<=": lambda a, b: a <= b,
    ">": lambda a, b: a > b, "<": lambda a, b: a < b,
}


def parse_expectation(text):
    match = EXPECTATION.match(text.strip())
    selector, op, count = (match.groups() if match
                           else (text.strip(), ">=", "1"))
    chain = [parse_compound(part) for part in selector.split()]
    if not chain:
        raise ValueError("empty selector in %r" % text)
    return selector, chain, op, int(count)


def loads_from_outside(element):
    for name, value in element.attributes.items():
        value = value.strip()
        if name not in LOADING_ATTRIBUTES or not value:
            continue
        if element.tag == "a" and name == "href":
            continue  # a link is followed by the reader, not loaded
        if value.startswith("#") or value.startswith("data:"):
            continue
        return "<%s %s=%r>" % (element.tag, name, value)
    return None


# Browser -------------------------------------------------------------------

def find_browser():
    chosen = os.environ.get("CHROMIUM")
    if chosen:
        path = shutil.which(chosen)
        if path is None:
            raise Failure("CHROMIUM=%s is not a program" % chosen)
        return path
    for name in BROWSERS:
        path = shutil.which(name)
        if path:
            return path
    return None


def run_browser(browser, arguments, url, timeout):
    """Standard output and error of one headless run in a fresh profile."""
    with tempfile.TemporaryDirectory(prefix="check-page-") as profile:
        command = [browser, *QUIET_FLAGS, "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            command.append("--no-sandbox")  # the sandbox refuses root
        command += arguments + [url]
        process = subprocess.Popen(
            command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            # The browser's helpers are in its process group.
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise Failure("the browser did not finish within %g s" % timeout)
        if process.returncode != 0:
            raise Failure("the browser ended with status %d: %s"
                          % (process.returncode,
                             err.decode("utf-8", "replace")[-2000:]))
        return out, err.decode("utf-8", "replace")


def console_messages(log):
    messages = []
    for line in log.splitlines():
        match = CONSOLE_LINE.search(line)
        if match:
            messages.append("%s (%s)" % match.groups())
    return messages


# Checks --------------------------------------------------------------------

def check(options):
    page = os.path.abspath(options.page)
    if not os.path.isfile(page):
        raise Failure("no page at %s" % page)
    browser = find_browser()
    if browser is None:
        print("SKIPPED: no Chromium found (set CHROMIUM, or install "
              "chromium-headless-shell: scripts/install-deps.sh browser)")
        return SKIPPED
    url = "file://" + page
    problems = []
    scheme = [DARK_FLAG] if options.dark else []
    size = "--window-size=%d,%d" % options.window_size

    dom_bytes, log = run_browser(
        browser, scheme + ["--enable-logging=stderr", "--v=0", "--dump-dom"],
        url, options.timeout)
    dom = dom_bytes.decode("utf-8", "replace")
    if options.dom:
        with open(options.dom, "w", encoding="utf-8") as file:
            file.write(dom)
    messages = console_messages(log)
    for message in messages:
        if message.startswith("Uncaught"):
            problems.append("script error: " + message)
        else:
            print("console: " + message)
    reader = DomReader()
    reader.feed(dom)
    reader.close()
    if not any(e.tag == "body" for e in reader.elements):
        problems.append("the DOM dump holds no body")

    for selector, chain, op, count in options.expect:
        found = sum(1 for e in reader.elements if matches(e, chain))
        line = "%s: %d (want %s %d)" % (selector, found, op, count)
        if COMPARE[op](found, count):
            print("ok " + line)
        else:
            problems.append("DOM " + line)
    text = " ".join("".join(reader.text).split())
    for wanted in options.expect_text:
        if " ".join(wanted.split()) in text:
            print("ok text %r" % wanted)
        else:
            problems.append("the page's text lacks %r" % wanted)
    if options.self_contained:
        for element in reader.elements:
            outside = loads_from_outside(element)
            if outside:
                problems.append("not self-contained: " + outside)

    png = options.png
    with tempfile.TemporaryDirectory(prefix="check-page-shot-") as scratch:
        if png is None:
            png = os.path.join(scratch, "page.png")
        png = os.path.abspath(png)
        if os.path.exists(png):
            os.remove(png)
        run_browser(browser, scheme + ["--screenshot=" + png, size], url,
                    options.timeout)
        if not os.path.isfile(png):
            raise Failure("the browser wrote no screenshot")
        try:
            print("ok picture " + check_not_blank(png, options.min_colours,
                                                  options.min_ink))
        except Failure as failure:
            problems.append(str(failure))

    if options.measure or options.shown:
        problems += check_measures(browser, options, page, scheme + [size])
    if options.pdf:
        problems += check_print(browser, options, url)

    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


def check_measures(browser, options, page, flags):
    selectors = [selector for selector, _, _ in options.shown]
    with open(page, encoding="utf-8") as file:
        text = file.read()
    script = MEASURE_SCRIPT.replace("SELECTORS", json.dumps(selectors))
    at = text.rfind("</body>")
    text = text[:at] + script + text[at:] if at >= 0 else text + script
    with tempfile.TemporaryDirectory(prefix="check-page-measure-") as scratch:
        copy = os.path.join(scratch, os.path.basename(page))
        with open(copy, "w", encoding="utf-8") as file:
            file.write(text)
        dom, _ = run_browser(browser, flags + ["--dump-dom"],
                             "file://" + copy, options.timeout)
    found = re.search(r'<pre id="check-page-measures">(.*?)</pre>',
                      dom.decode("utf-8", "replace"), re.S)
    if not found:
        return ["the measuring script left no result"]
    measured = json.loads(html.unescape(found.group(1)))
    problems = []
    checks = [(name, op, value, measured[name])
              for name, op, value in options.measure]
    checks += [("shown " + selector, op, value, measured["shown"][selector])
               for selector, op, value in options.shown]
    for name, op, value, got in checks:
        line = "%s: %s (want %s %g)" % (
            name, "none" if got is None else "%.2f" % got, op, value)
        if got is not None and COMPARE[op](got, value):
            print("ok " + line)
        else:
            problems.append(line)
    return problems


def pdf_page_count(data):
    """The page objects of a PDF file (not its page tree's nodes)."""
    return len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", data))


def pdf_pages(pdf_path):
    """The text of each page, or None for each when pdftotext is missing."""
    with open(pdf_path, "rb") as file:
        count = pdf_page_count(file.read())
    if shutil.which("pdftotext") is None:
        return [None] * count
    text = subprocess.run(["pdftotext", "-layout", pdf_path, "-"],
                          stdout=subprocess.PIPE, check=True).stdout
    pages = text.decode("utf-8", "replace").split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def check_print(browser, options, url):
    pdf = os.path.abspath(options.pdf)
    if os.path.exists(pdf):
        os.remove(pdf)
    run_browser(browser, ["--print-to-pdf=" + pdf, "--no-pdf-header-footer"],
                url, options.timeout)
    if not os.path.isfile(pdf):
        return ["the browser wrote no PDF"]
    pages = pdf_pages(pdf)
    problems = []
    line = "printed pages: %d (want <= %d)" % (len(pages), options.max_pages)
    if len(pages) <= options.max_pages:
        print("ok " + line)
    else:
        problems.append(line)
    for number, text in enumerate(pages, 1):
        if text is None:
            continue
        characters = len("".join(text.split()))
        line = "page %d: %d characters (want >= %d)" % (
            number, characters, options.min_page_text)
        if characters >= options.min_page_text:
            print("ok " + line)
        else:
            problems.append(line)
    return problems


def window_size(text):
    match = re.match(r"^(\d+),(\d+)$", text)
    if not match or not all(0 < int(v) <= 16384 for v in match.groups()):
        raise argparse.ArgumentTypeError("wants WIDTH,HEIGHT, not %r" % text)
    return int(match.group(1)), int(match.group(2))


MEASURE = re.compile(r"^([a-z-]+)\s*(>=|<=|==|=|>|<)\s*(-?[\d.]+)$")
SHOWN = re.compile(r"^(.*?)\s*(>=|<=|==|=|>|<)\s*(\d+)$")


def measure(text):
    match = MEASURE.match(text.strip())
    if not match or match.group(1) not in MEASURES:
        raise argparse.ArgumentTypeError(
            "wants 'MEASURE OP NUMBER', MEASURE one of %s, not %r"
            % (", ".join(MEASURES), text))
    return match.group(1), match.group(2), float(match.group(3))


def shown(text):
    match = SHOWN.match(text.strip())
    if not match or not match.group(1):
        raise argparse.ArgumentTypeError("wants 'SELECTOR OP N', not %r"
                                         % text)
    return match.group(1), match.group(2), int(match.group(3))


def expectation(text):
    try:
        return parse_expectation(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error))


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="\n\n".join(__doc__.split("\n\n")[2:]))
    parser.add_argument("page")
    parser.add_argument("--png", help="where to keep the screenshot")
    parser.add_argument("--dom", help="where to keep the DOM dump")
    parser.add_argument("--window-size", type=window_size,
                        default=(1280, 1600), metavar="W,H")
    parser.add_argument("--expect", type=expectation, action="append",
                        default=[], metavar="'SELECTOR OP N'")
    parser.add_argument("--expect-text", action="append", default=[],
                        metavar="TEXT")
    parser.add_argument("--self-contained", action="store_true")
    parser.add_argument("--dark", action="store_true",
                        help="prefer a dark colour scheme")
    parser.add_argument("--measure", type=measure, action="append",
                        default=[], metavar="'MEASURE OP X'")
    parser.add_argument("--shown", type=shown, action="append", default=[],
                        metavar="'SELECTOR OP N'")
    parser.add_argument("--pdf", help="print the page to this PDF file")
    parser.add_argument("--max-pages", type=int, default=1000)
    parser.add_argument("--min-page-text", type=int, default=200,
                        metavar="CHARACTERS")
    parser.add_argument("--min-colours", type=int, default=16)
    parser.add_argument("--min-ink", type=int, default=2000, metavar="PIXELS",
                        help="fewest pixels off the background colour")
    parser.add_argument("--timeout", type=float, default=60)
    options = parser.parse_args(argv)
    try:
        return check(options)
    except Failure as failure:
        print("FAIL " + str(failure))
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
