#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/: valid and nearly valid files, frames
and replies, laid out the way each target cuts its input (values taken from
the end of the input come last, a length-led piece ends with a backslash and
another byte)."""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def piece(data: bytes) -> bytes:
    # One piece of random length: backslashes doubled, then the end mark.
    return data.replace(b"\\", b"\\\\") + b"\\E"


def gbk(text: str) -> bytes:
    return text.encode("gbk")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


H = bytes.fromhex

# fuzz_frames: cut sizes, then the stream, then the static-text flag.
frames = [H("5A5BFF100102"), H("5A5B0584FE"), H("5A5B05905509"), H("5A5BFF13001103030AC8"),
          H("5A5BFF2003030AC8") + bytes(11), H("5A5BFF220000") + H("0004B0A1B0A2"),
          H("5A5BFF80000000080001") + H("B0A1B0A2B0A3B0A4")]
put("fuzz_frames", "frames_whole", piece(b"\xff") + b"".join(frames) + b"\x00")
put("fuzz_frames", "frames_in_pieces", piece(b"\x02\x05\x00") + b"".join(frames[:4]) + b"\x01")
put("fuzz_frames", "noise_between", piece(b"\x03") + b"\x00\x5A\x11" + frames[0] + b"\x5A" + frames[1] + b"\x5A")
put("fuzz_frames", "cut_short", piece(b"") + frames[6][:-3] + b"\x00")
put("fuzz_frames", "static_text", piece(b"\x04") + H("B0A1FFB0A2FF0041") + b"\x01")

# fuzz_replies: selector last; each reply piece is a length-led piece with its
# delay taken from the end, in reverse.
def replies(selector, pieces, extra_end=b""):
    front = b"".join(piece(p) for p, _ in pieces)
    delays = bytes(d for _, d in reversed(pieces))
    return front + delays + extra_end + bytes([selector])


put("fuzz_replies", "two_part_whole", replies(0, [(H("0002AABB"), 2)], b"\x01"))
put("fuzz_replies", "two_part_pieces", replies(0, [(H("00"), 10), (H("02AA"), 25), (H("BB"), 50)], b"\x01"))
info_body = gbk("今日通知") + bytes([0, 0x02, 0x2B, 0, 0x04, 0x0A, 0x19, 0x0B, 0x01, 0, 0x07]) + bytes(28)
info_header = bytes([0, len(gbk("今日通知")), 0])
put("fuzz_replies", "caption_info", piece(b"5") + piece(info_header + info_body) + b"\x02" + b"\x01")
put("fuzz_replies", "caption_info_paused",
    piece(b"7") + piece(info_header) + piece(info_body) + b"\x20\x02" + b"\x01")
glyph = H("0120") + bytes([0, 6]) + gbk("早上") + b"\xff" + gbk("好")[:1]
put("fuzz_replies", "static_glyph", piece(glyph) + b"\x03" + b"\x05" + b"\x02")
put("fuzz_replies", "no_static_glyph", piece(H("00200000")) + b"\x03" + b"\x05" + b"\x02")
put("fuzz_replies", "readback", piece(b"\x05") + piece(b"\x22") + b"\x03\x03" + b"\x00" + b"\x03")
put("fuzz_replies", "reply_texts", piece(H("000400")) + gbk("字幕") + bytes(39) + b"\x04")

# fuzz_files: selector last.
def files(selector, front=b"", rest=b"", end=b""):
    return front + rest + end + bytes([selector])


book = gbk("1\r\n前台\r\n2\r\n后台\r\n254\r\n演播室\r\n")
put("fuzz_files", "address_book", files(0, piece(b"101"), book))
put("fuzz_files", "address_book_bad", files(0, piece(b"1"), gbk("1\r\n一\r\n1\r\n重复\r\n300\r\n太大\r\nx\r\n")))
put("fuzz_files", "slot_records", files(1, piece(gbk("新的记录")), gbk("[01]:早上好\r\n[02]:晚上好\r\n"), b"\x00\x04"))
put("fuzz_files", "scroll_parameters", files(2, rest=b"18022B02040A190B010007"))
put("fuzz_files", "scroll_parameters_short", files(2, rest=b"18022B0204FF"))
put("fuzz_files", "boot_scroll_slots", files(3, piece(gbk("开机滚动")), gbk("[01]:一\r\n[02]:二\r\n"), b"\x00\x02"))
put("fuzz_files", "static_options", files(4, piece(b"255\r\n0\r\n2\r\n48\r\n7\r\n12\r\n200\r\n-1\r\n-1\r\n3\r\n1")))
put("fuzz_files", "static_text_params", files(5, rest=b"5\r\n3\r\n0150\r\n0\r\n6"))
put("fuzz_files", "static_picture_params",
    files(6, rest=b"32\r\n5\r\n0\r\n60\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1", end=b"\x03"))
put("fuzz_files", "model", files(7, rest=b"0\r\n", end=b"\x01"))
put("fuzz_files", "link_files", files(8, piece(b"3\r\n"), b"05", b"\x01\x01"))
put("fuzz_files", "ports", files(9, rest=b"# mapped\r\nCOM1=/dev/ttyUSB0\r\ncom2 = tcp://127.0.0.1:4001\r\n", end=b"\x01"))

# fuzz_text: first byte odd: UTF-16 text; even: GBK bytes.
put("fuzz_text", "utf16", b"\x01" + "欢迎 光临\r\nABC ㄅ€\t\U0001F600  ".encode("utf-16-le"))
put("fuzz_text", "lone_surrogate", b"\x01" + "A".encode("utf-16-le") + b"\x00\xd8" + "字".encode("utf-16-le"))
put("fuzz_text", "gbk", b"\x00" + gbk("今日通知：\r\n下午三点开会 abc") + b"\x80")
put("fuzz_text", "gbk_cut", b"\x00" + gbk("字幕")[:3])

# fuzz_picture: first byte chooses the ending (0 bmp, 1 gif, 2 jpg, 3 ico).
def bmp(width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes([0, 0, 255] * width) + bytes(row - width * 3) for _ in range(height))
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little") \
        + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4) + len(pixels).to_bytes(4, "little") \
        + bytes(16)
    return header + info + pixels


put("fuzz_picture", "small.bmp", b"\x00" + bmp(4, 3))
put("fuzz_picture", "cut.bmp", b"\x00" + bmp(4, 3)[:-5])
put("fuzz_picture", "wide.bmp", b"\x00" + bmp(4, 3)[:18] + (5000).to_bytes(4, "little") + bmp(4, 3)[22:])
gif = H("474946383961020002008000000000ffffff21f90401000000002c00000000020002000002028c0a003b")
put("fuzz_picture", "transparent.gif", b"\x01" + gif)
put("fuzz_picture", "cut.gif", b"\x01" + gif[:-4])

# fuzz_ctl: selector last (0 arguments, 1 address list, 2 text).
put("fuzz_ctl", "send", b"\0".join([b"--port", b"COM1", b"--queue", b"1-3,7", b"send", b"scroll",
                                    "欢迎".encode()]) + b"\x00")
put("fuzz_ctl", "scan", b"\0".join([b"--baud=9600", b"--to", b"5", b"--dry-run", b"scan", b"1-20,37"]) + b"\x00")
# The highest address takes two bytes from the end: 254.
put("fuzz_ctl", "address_list", b"1-20, 37,5,254" + b"\xfe\x00" + b"\x01")
put("fuzz_ctl", "text_utf8", "今日通知\n下午\r\n".encode() + b"\x02")
put("fuzz_ctl", "text_gbk", b"\xef\xbb\xbf" + gbk("字幕\r\r\n") + b"\x02")
