#!/usr/bin/python3
"""Draws the pictures of the Japanese user guide.

    docs/ja/make_pictures.py [OUTPUT_DIR]     (default: the script's folder)

Writes extraction.png (a ten-page document with lime markers on pages 2, 5
and 9 becomes a three-page "-抽出.xdw"), markers.png (which notes count as
markers) and command.png (the command as it is listed: the module's icon,
read from resources/command_icon.ico, at its own size and enlarged, with the
command's name). Needs python3-pil and fonts-ipafont from Debian. The same
script, icon and fonts give byte-identical files: no time stamp or other
varying data goes into the PNGs.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_FILE = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
ICON_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                         "resources", "command_icon.ico")
# The name the plug-in gives its command.
COMMAND_TITLE = "ライムシフター"

# The plug-in's marker colour: fill colour 0x00C2FF9D, stored as 0x00BBGGRR.
LIME_FILL_COLOR = 0x00C2FF9D
LIME = (LIME_FILL_COLOR & 0xFF, (LIME_FILL_COLOR >> 8) & 0xFF,
        (LIME_FILL_COLOR >> 16) & 0xFF)
LIME_EDGE = (0x5A, 0xB0, 0x7E)
YELLOW = (0xFF, 0xFF, 0x80)
YELLOW_EDGE = (0xC8, 0xB4, 0x3C)
PAPER = (0xFF, 0xFF, 0xFF)
PAPER_EDGE = (0x70, 0x70, 0x70)
TEXT_BAR = (0xC8, 0xC8, 0xC8)
INK = (0x20, 0x20, 0x20)
DIM_INK = (0x60, 0x60, 0x60)
BACKGROUND = (0xF4, 0xF6, 0xF8)
ARROW = (0x3A, 0x6E, 0xA5)
GOOD = (0x1E, 0x8C, 0x3C)
BAD = (0xC0, 0x30, 0x30)


def font(size):
    return ImageFont.truetype(FONT_FILE, size)


def centred_text(draw, centre_x, top, text, size, fill=INK):
    f = font(size)
    width = draw.textlength(text, font=f)
    draw.text((centre_x - width / 2, top), text, font=f, fill=fill)


def sticky_note(draw, x, y, w, h, fill, edge):
    draw.rectangle((x, y, x + w, y + h), fill=fill, outline=edge, width=2)
    # The folded corner of a note.
    draw.polygon([(x + w - 8, y + h), (x + w, y + h - 8), (x + w, y + h)],
                 fill=edge)


def page(draw, x, y, w, h, number_label, marked, sub_label=None):
    draw.rectangle((x + 3, y + 3, x + w + 3, y + h + 3), fill=(0xD0, 0xD4, 0xD8))
    draw.rectangle((x, y, x + w, y + h), fill=PAPER, outline=PAPER_EDGE, width=1)
    for line in range(5):
        bar_y = y + 16 + line * 11
        bar_w = w - 20 if line % 3 != 2 else (w - 20) * 0.6
        draw.rectangle((x + 10, bar_y, x + 10 + bar_w, bar_y + 4), fill=TEXT_BAR)
    if marked:
        sticky_note(draw, x + w - 26, y - 10, 30, 24, LIME, LIME_EDGE)
    centred_text(draw, x + w / 2, y + h - 22, number_label, 14)
    if sub_label:
        centred_text(draw, x + w / 2, y + h + 8, sub_label, 12, DIM_INK)


def arrow(draw, x0, x1, y):
    draw.line((x0, y, x1 - 14, y), fill=ARROW, width=6)
    draw.polygon([(x1, y), (x1 - 18, y - 13), (x1 - 18, y + 13)], fill=ARROW)


def extraction_picture(path):
    image = Image.new("RGB", (980, 400), BACKGROUND)
    draw = ImageDraw.Draw(image)
    page_w, page_h, gap = 70, 96, 18

    # The source: ten pages in two rows.
    left = 30
    centred_text(draw, left + (5 * page_w + 4 * gap) / 2, 22,
                 "実行前: 報告書.xdw（10 ページ）", 18)
    marked = {2, 5, 9}
    for n in range(1, 11):
        row, column = divmod(n - 1, 5)
        x = left + column * (page_w + gap)
        y = 80 + row * (page_h + 50)
        page(draw, x, y, page_w, page_h, str(n), n in marked)
    centred_text(draw, left + (5 * page_w + 4 * gap) / 2, 360,
                 "ライム色の付箋: 2・5・9 ページ", 15, DIM_INK)

    # The command.
    arrow_left = left + 5 * page_w + 4 * gap + 25
    arrow_right = arrow_left + 150
    centred_text(draw, (arrow_left + arrow_right) / 2, 170, "ライムシフター", 16)
    arrow(draw, arrow_left, arrow_right, 205)
    centred_text(draw, (arrow_left + arrow_right) / 2, 222, "を実行", 14, DIM_INK)

    # The output: three pages in one row.
    out_left = arrow_right + 30
    centred_text(draw, out_left + (3 * page_w + 2 * gap) / 2, 22,
                 "実行後: 報告書-抽出.xdw（3 ページ）", 18)
    for i, source_page in enumerate(sorted(marked)):
        x = out_left + i * (page_w + gap)
        page(draw, x, 160, page_w, page_h, str(i + 1), True,
             "元の %d ページ" % source_page)
    centred_text(draw, out_left + (3 * page_w + 2 * gap) / 2, 300,
                 "元の文書はそのまま残ります", 15, DIM_INK)
    image.save(path, optimize=True)


def markers_picture(path):
    image = Image.new("RGB", (980, 260), BACKGROUND)
    draw = ImageDraw.Draw(image)
    cell_w = 245
    cases = [
        ("ライム色の付箋", "目印になる", True, "lime"),
        ("黄色など別の色の付箋", "目印にならない", False, "yellow"),
        ("ライム色の四角形など\n付箋以外の注釈", "目印にならない", False, "shape"),
        ("グループなど別の注釈の\n中に入っている付箋", "目印にならない", False, "nested"),
    ]
    for i, (title, verdict, counts, kind) in enumerate(cases):
        cx = i * cell_w + cell_w / 2
        x, y, w, h = cx - 45, 30, 90, 120
        draw.rectangle((x + 3, y + 3, x + w + 3, y + h + 3), fill=(0xD0, 0xD4, 0xD8))
        draw.rectangle((x, y, x + w, y + h), fill=PAPER, outline=PAPER_EDGE)
        for line in range(8):
            bar_y = y + 40 + line * 9
            draw.rectangle((x + 10, bar_y, x + w - 10, bar_y + 3), fill=TEXT_BAR)
        if kind == "lime":
            sticky_note(draw, x + w - 34, y - 12, 40, 32, LIME, LIME_EDGE)
        elif kind == "yellow":
            sticky_note(draw, x + w - 34, y - 12, 40, 32, YELLOW, YELLOW_EDGE)
        elif kind == "shape":
            draw.rectangle((x + 14, y + 12, x + 60, y + 34), fill=LIME,
                           outline=LIME_EDGE, width=2)
        else:
            draw.rectangle((x + 8, y + 6, x + w - 8, y + 58), outline=DIM_INK,
                           width=2)
            sticky_note(draw, x + 40, y + 14, 36, 28, LIME, LIME_EDGE)
        title_lines = title.split("\n")
        for j, line in enumerate(title_lines):
            centred_text(draw, cx, 166 + j * 20, line, 15)
        centred_text(draw, cx, 214, ("○ " if counts else "× ") + verdict, 16,
                     GOOD if counts else BAD)
    image.save(path, optimize=True)


def command_picture(path):
    icon = Image.open(ICON_FILE).convert("RGBA")
    scale = 3
    large = icon.resize((icon.width * scale, icon.height * scale),
                        Image.NEAREST)
    image = Image.new("RGB", (470, 160), BACKGROUND)
    draw = ImageDraw.Draw(image)

    # As listed: the icon at its own size beside the command's name.
    draw.rectangle((20, 38, 240, 98), fill=PAPER, outline=PAPER_EDGE)
    image.paste(icon, (34, 52), icon)
    draw.text((78, 55), COMMAND_TITLE, font=font(20), fill=INK)
    centred_text(draw, 130, 114, "実際の大きさ", 14, DIM_INK)

    # Enlarged, pixel for pixel.
    left = 300
    image.paste(large, (left, 20), large)
    centred_text(draw, left + large.width / 2, 126, "%d 倍に拡大" % scale, 14,
                 DIM_INK)
    image.save(path, optimize=True)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.abspath(__file__))
    extraction_picture(os.path.join(out_dir, "extraction.png"))
    markers_picture(os.path.join(out_dir, "markers.png"))
    command_picture(os.path.join(out_dir, "command.png"))


if __name__ == "__main__":
    main()
