#!/usr/bin/env python3
"""Builds, byte by byte from their layouts, the fixtures for which Debian has no encoder:
Monkey's Audio headers (old and new versions), TwinVQ files, CD audio track files with a
cdplayer.ini, ADIF AAC headers, and a constant-bit-rate variant of the ADTS fixture.
Run from this folder after make_fixtures.sh (the CBR file is derived from aac_plain.aac)."""
import struct

def le16(v): return struct.pack("<H", v)
def le32(v): return struct.pack("<I", v)
def be32(v): return struct.pack(">I", v)

def filler(n, seed=1):
    out = bytearray()
    x = seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)

def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])

def id3v23(title):
    text = b"\x01" + "\ufeff".encode("utf-16-le") + title.encode("utf-16-le")
    frame = b"TIT2" + struct.pack(">I", len(text)) + b"\0\0" + text
    body = frame + b"\0" * 32
    return b"ID3\x03\x00\x00" + syncsafe(len(body)) + body

def apev2(items):
    data = b""
    for key, value in items:
        v = value.encode("utf-8")
        data += le32(len(v)) + le32(0) + key.encode("ascii") + b"\0" + v
    size = len(data) + 32
    def block(is_header):
        flags = 0x80000000 | (0x20000000 if is_header else 0)
        return b"APETAGEX" + le32(2000) + le32(size) + le32(len(items)) + le32(flags) + b"\0" * 8
    return block(True) + data + block(False)

# ---- Monkey's Audio -----------------------------------------------------------
def ape_old(version, compression, flags, channels, rate, frames, final, peak):
    return (b"MAC " + le16(version) + le16(compression) + le16(flags) + le16(channels) + le32(rate)
            + le32(0) + le32(0) + le32(frames) + le32(final) + le32(peak))

def ape_new(version, compression, flags, per_frame, final, frames, bits, channels, rate,
            descriptor=52):
    desc = (b"MAC " + le16(version) + le16(0) + le32(descriptor) + le32(24) + le32(0) + le32(0)
            + le32(5000) + le32(0) + le32(0) + b"\x11" * 16)
    desc += b"\0" * (descriptor - 52)
    header = (le16(compression) + le16(flags) + le32(per_frame) + le32(final) + le32(frames)
              + le16(bits) + le16(channels) + le32(rate))
    return desc + header

open("ape_old3970.ape", "wb").write(ape_old(3970, 2000, 0x20, 2, 44100, 10, 1000, 16000)
                                    + filler(4000))
open("ape_new3990.ape", "wb").write(ape_new(3990, 4000, 0, 73728, 1000, 10, 16, 2, 44100)
                                    + filler(4000))
# Version 3.99 with an ID3v2 tag in front and an APE tag at the end.
open("ape_tagged.ape", "wb").write(
    id3v23("ID3 Titel")
    + ape_new(3990, 5000, 0, 73728, 500, 3, 24, 1, 48000)
    + filler(3000)
    + apev2([("Title", "APE Заголовок"), ("Artist", "APE Artist"), ("Album", "APE Album"),
             ("Track", "2"), ("Year", "2011"), ("Genre", "Folk")]))

# ---- TwinVQ ---------------------------------------------------------------------
def vqf(mode, bitrate, rate, chunks, data_size):
    comm = b"COMM" + be32(16) + be32(mode) + be32(bitrate) + be32(rate) + be32(0)
    texts = b"".join(cid + be32(len(text)) + text for cid, text in chunks)
    header = comm + texts
    return (b"TWIN" + b"97012000" + be32(len(header)) + header
            + b"DATA" + be32(data_size) + filler(data_size, 5))

open("vqf_stereo.vqf", "wb").write(vqf(1, 20, 22, [
    (b"NAME", b"VQF Title"),
    (b"AUTH", "Автор".encode("utf-8")),
    (b"COMT", b"C" * 300),
    (b"ALBM", "Caf\u00e9 album".encode("cp1252")),
    (b"(c) ", b"(c) 1999"),
    (b"FILE", b"original.wav"),
], 5000))
open("vqf_mono8.vqf", "wb").write(vqf(0, 8, 8, [(b"NAME", b"Mono")], 2000))

# ---- CD audio tracks --------------------------------------------------------------
def cda(track, serial, start, length):
    def msf(frames):
        return bytes([frames % 75, (frames // 75) % 60, frames // 75 // 60, 0])
    return (b"RIFF" + le32(36) + b"CDDAfmt " + le32(24) + le16(1) + le16(track) + le32(serial)
            + le32(start) + le32(length) + msf(start + 150) + msf(length))

open("cda_track03.cda", "wb").write(cda(3, 0x1A2B3C4D, 40000, 13500))
open("cda_unknown.cda", "wb").write(cda(1, 0x0000000A, 0, 7500))
with open("cdplayer.ini", "wb") as f:
    f.write("\r\n".join([
        "[00]", "artist=Wrong disc", "",
        "[1a2b3c4d]",
        "EntryType=1",
        "artist=Kino",
        "title=\"Группа крови\"",
        "numtracks=3",
        "year=1988",
        "category=Rock",
        "0=First",
        "1=Second",
        "2=Звезда по имени Солнце",
        "artist=Duplicate is ignored",
        "",
    ]).encode("utf-8"))

# ---- AAC ------------------------------------------------------------------------
class Bits:
    def __init__(self): self.bits = []
    def put(self, value, n):
        self.bits += [(value >> (n - 1 - i)) & 1 for i in range(n)]
    def bytes(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))

def adif(vbr, bitrate, copyright_id, profile, sf_index, front, side, back, lfe):
    w = Bits()
    for c in b"ADIF": w.put(c, 8)
    w.put(1 if copyright_id else 0, 1)
    if copyright_id: w.put(0x123456789ABCDEF012, 72)
    w.put(0, 1); w.put(0, 1)          # original/copy, home
    w.put(1 if vbr else 0, 1)         # bitstream type
    w.put(bitrate, 23)
    w.put(0, 4)                       # one program config element
    if not vbr: w.put(0x1000, 20)     # buffer fullness
    w.put(0, 4)                       # element instance tag
    w.put(profile, 2); w.put(sf_index, 4)
    w.put(front, 4); w.put(side, 4); w.put(back, 4); w.put(lfe, 2)
    w.put(0, 3 + 4 + 1 + 1 + 1)       # assoc data, cc elements, mixdown flags
    return w.bytes()

head = adif(False, 128000, False, 1, 4, 1, 0, 0, 0)
open("aac_adif_cbr.aac", "wb").write(head + filler(32000 - len(head), 9))
head = adif(True, 96000, True, 0, 3, 2, 1, 1, 1)
open("aac_adif_vbr.aac", "wb").write(head + filler(12000 - len(head), 11))

# The ffmpeg ADTS file with a buffer fullness below 0x7FF in every frame (constant bit rate).
data = bytearray(open("aac_plain.aac", "rb").read())
pos = 0
while pos + 7 <= len(data) and data[pos] == 0xFF and (data[pos + 1] & 0xF0) == 0xF0:
    length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (data[pos + 5] >> 5)
    fullness = 0x100
    data[pos + 5] = (data[pos + 5] & 0xE0) | (fullness >> 6)
    data[pos + 6] = (data[pos + 6] & 0x03) | ((fullness & 0x3F) << 2)
    pos += length
open("aac_cbr.aac", "wb").write(bytes(data))
