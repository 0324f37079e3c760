#!/usr/bin/env python3
"""The page check's own parts, without a browser: the PNG reader, the blank
test, the selectors, the self-contained test, the measures' command line
and the PDF's page count."""

import os
import struct
import sys
import tempfile
import unittest
import zlib

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_page  # noqa: E402


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(kind, row, prior, bpp):
    out = bytearray([kind])
    for i, value in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prior[i]
        c = prior[i - bpp] if i >= bpp else 0
        predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((value - predicted) & 0xFF)
    return bytes(out)


def png_bytes(width, height, colour, rows, kinds):
    """An 8-bit PNG whose row y is filtered with kinds[y % len(kinds)]."""
    channels = check_page.CHANNELS[colour]
    raw, prior = b"", bytes(width * channels)
    for y, row in enumerate(rows):
        raw += filtered(kinds[y % len(kinds)], row, prior, channels)
        prior = row

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    data = zlib.compress(raw)
    # The data split over two chunks, as encoders do.
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", data[:7]) + chunk(b"IDAT", data[7:]) +
            chunk(b"IEND", b""))


def varied_rows(width, height, channels):
    """Bands of noise, flat blocks and slopes on which the predictors tie."""
    def value(x, y, c):
        band = 5 * x // width
        if band == 0:
            return (x * 37 + y * 91 + c * 53 + (x * y) % 7) & 0xFF
        if band == 1:
            return ((y // 2) * 60 + c * 20) & 0xFF
        if band == 2:
            return (x * 9 + y * 5 + c) & 0xFF
        if band == 3:
            return (128 + x * 3 - y * 6) & 0xFF
        return (128 - x * 6 + y * 3) & 0xFF
    return [bytes(value(x, y, c) for x in range(width) for c in range(channels))
            for y in range(height)]


class PngReading(unittest.TestCase):
    def test_every_filter_and_colour_type_reads_back_the_pixels(self):
        for colour, channels in ((2, 3), (6, 4), (0, 1), (4, 2)):
            rows = varied_rows(25, 10, channels)
            data = png_bytes(25, 10, colour, rows, [0, 1, 2, 3, 4])
            width, height, got_channels, got = check_page.png_rows(data)
            self.assertEqual((width, height, got_channels), (25, 10, channels))
            self.assertEqual(got, rows, "colour type %d" % colour)

    def test_damaged_files_are_failures_not_crashes(self):
        good = png_bytes(4, 4, 2, varied_rows(4, 4, 3), [4])
        cases = {
            "not a PNG": b"GIF89a" + good[6:],
            "cut short": good[:60],
            "palette": good.replace(
                struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0),
                struct.pack(">IIBBBBB", 4, 4, 8, 3, 0, 0, 0)),
        }
        for name, data in cases.items():
            with self.assertRaises(check_page.Failure, msg=name):
                check_page.png_rows(data)


class BlankPicture(unittest.TestCase):
    def check(self, rows, width, height):
        with tempfile.NamedTemporaryFile(suffix=".png") as file:
            file.write(png_bytes(width, height, 2, rows, [2, 4]))
            file.flush()
            return check_page.check_not_blank(file.name, 16, 2000)

    def test_one_colour_or_a_speck_is_blank_and_a_drawing_is_not(self):
        white = bytes([255]) * (100 * 3)
        with self.assertRaisesRegex(check_page.Failure, "blank: 100x100, 1 "):
            self.check([white] * 100, 100, 100)
        speck = [white] * 100
        speck[50] = bytes(range(90)) + white[90:]  # 30 coloured pixels
        with self.assertRaisesRegex(check_page.Failure, "30 pixels off"):
            self.check(speck, 100, 100)
        self.assertIn("100x100", self.check(varied_rows(100, 100, 3), 100, 100))


DOM = """<!DOCTYPE html><html><head><title>t</title></head><body>
<p id="station" class="meta">Station &lt;b&gt;</p><br>
<svg class="chart wide" role="img"><title>A</title>
  <g><polyline class="temp" points="0,0 1,1"/><rect class="rain"></rect></g>
</svg>
<svg class="chart"><title>B</title><rect class="rain"/></svg>
<table class="days"><tbody><tr><td>1</td></tr><tr><td>2</td></tr></tbody>
</table><img src="data:image/png;base64,AAAA"><a href="https://example.org/">x</a>
</body></html>"""


class Selectors(unittest.TestCase):
    def test_counts(self):
        reader = check_page.DomReader()
        reader.feed(DOM)
        cases = [
            ("svg.chart", 2), ("svg.chart.wide", 1), ("svg.wide title", 1),
            ("svg.chart title", 2), ("svg.chart rect.rain", 2),
            ("svg g rect", 1), ("table.days tr", 2), ("table tr td", 2),
            ("p#station", 1), ("#station.meta", 1), ("[role=img]", 1),
            ("svg[role]", 1), ("svg[role='img'] polyline.temp", 1),
            ("body br", 1), ("b", 0), ("td svg", 0), ("*", 22),
        ]
        for selector, count in cases:
            _, chain, _, _ = check_page.parse_expectation(selector)
            found = sum(1 for e in reader.elements if check_page.matches(e, chain))
            self.assertEqual(found, count, selector)
        self.assertIn("Station <b>", "".join(reader.text))

    def test_expectations(self):
        cases = [
            ("svg.chart>=8", ("svg.chart", ">=", 8)),
            ("table.days tr = 32", ("table.days tr", "=", 32)),
            ("svg.chart", ("svg.chart", ">=", 1)),
            ("svg desc<1", ("svg desc", "<", 1)),
        ]
        for text, (selector, op, count) in cases:
            got = check_page.parse_expectation(text)
            self.assertEqual((got[0], got[2], got[3]), (selector, op, count))
        for bad in ("svg..chart", "svg.chart >= x", ">= 3"):
            with self.assertRaises(ValueError, msg=bad):
                check_page.parse_expectation(bad)

    def test_loading_from_outside(self):
        cases = [
            ("img", {"src": "data:image/png;base64,AAAA"}, False),
            ("use", {"href": "#marker"}, False),
            ("a", {"href": "https://example.org/"}, False),
            ("img", {"src": "picture.png"}, True),
            ("script", {"src": "https://cdn.example/chart.js"}, True),
            ("link", {"rel": "stylesheet", "href": "page.css"}, True),
            ("image", {"xlink:href": "http://example.org/a.svg"}, True),
        ]
        for tag, attributes, outside in cases:
            element = check_page.Element(tag, attributes, None)
            self.assertEqual(bool(check_page.loads_from_outside(element)),
                             outside, (tag, attributes))


class MeasuresAndPrint(unittest.TestCase):
    def test_measures_are_named_and_compared(self):
        self.assertEqual(check_page.measure("chart-text-px >= 11"),
                         ("chart-text-px", ">=", 11.0))
        self.assertEqual(check_page.measure("overflow-px<=-0.5"),
                         ("overflow-px", "<=", -0.5))
        for wrong in ("font-px >= 11", "chart-text-px", "chart-text-px ~ 3"):
            with self.assertRaises(Exception, msg=wrong):
                check_page.measure(wrong)
        self.assertEqual(check_page.shown("figure > svg.narrow = 9"),
                         ("figure > svg.narrow", "=", 9))

    def test_pages_are_counted_without_the_page_tree(self):
        data = (b"1 0 obj << /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>"
                b" 2 0 obj << /Type /Page /Parent 1 0 R >>"
                b" 3 0 obj <</Type/Page/Parent 1 0 R>>")
        self.assertEqual(check_page.pdf_page_count(data), 2)


if __name__ == "__main__":
    unittest.main()
