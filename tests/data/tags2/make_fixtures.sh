#!/usr/bin/env bash
# Makes the encoder-built fixtures of the tag-library tests (Ogg Vorbis, FLAC, WMA, AAC,
# WAV, Musepack) with Debian's tools, and records what the tools report in tools.txt.
# Needs: vorbis-tools, flac, ffmpeg, musepack-tools, python3.
# The formats without a Debian encoder (Monkey's Audio, TwinVQ, CD audio tracks) come
# from make_synthetic.py beside this script.
set -euo pipefail
cd "$(dirname "$0")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# Sources: 2 s (or 1 s) of tones.
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
   -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=2" \
   -filter_complex "[0][1]amerge=inputs=2" -fflags +bitexact -map_metadata -1 -c:a pcm_s16le "$tmp/st44.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1" -fflags +bitexact -map_metadata -1 -c:a pcm_s16le "$tmp/mono22.wav"
ff -f lavfi -i "sine=frequency=300:sample_rate=48000:duration=1" \
   -af "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" -fflags +bitexact -map_metadata -1 -c:a pcm_s16le "$tmp/six48.wav"

# ---- Ogg Vorbis ----------------------------------------------------------
long="$(python3 -c "print('L' * 300)")"
oggenc -Q -q 2 -o ogg_stereo.ogg \
  -c "TITLE=Ночной полёт" -c "ARTIST=坂本 龍一" -c "ALBUM=Album Ä" \
  -c "TRACKNUMBER=3/12" -c "DATE=2004" -c "GENRE=Ambient" -c "COMMENT=First comment" \
  -c "REPLAYGAIN_TRACK_GAIN=-3.20 dB" -c "MUSICBRAINZ_TRACKID=0f7bc2f4-aaaa-bbbb-cccc-1234567890ab" \
  -c "LONGFIELD=$long" -c "COMPOSER=Composer Ω" "$tmp/st44.wav"
oggenc -Q -q 0 -o ogg_mono.ogg -c "PERFORMER=Solo Performer" -c "DESCRIPTION=Described" \
  -c "TITLE=Mono" "$tmp/mono22.wav"
oggenc -Q -q 0 -o ogg_6ch.ogg -c "TITLE=Six" "$tmp/six48.wav"
# A comment packet over several pages: a 100 KB picture comment before the usual fields.
python3 - "$tmp/cover.txt" <<'PY'
import base64, random, struct, sys
random.seed(7)
img = bytes(random.getrandbits(8) for _ in range(75000))
mime, desc = b"image/jpeg", b"cover"
block = struct.pack(">I", 3) + struct.pack(">I", len(mime)) + mime + struct.pack(">I", len(desc)) + desc
block += struct.pack(">IIII", 300, 300, 24, 0) + struct.pack(">I", len(img)) + img
with open(sys.argv[1], "w") as f:
    f.write("METADATA_BLOCK_PICTURE=" + base64.b64encode(block).decode() + "\n")
    f.write("TITLE=Covered\nARTIST=Pictured\n")
PY
oggenc -Q -q 0 -o ogg_cover.ogg "$tmp/mono22.wav"
vorbiscomment -w -c "$tmp/cover.txt" ogg_cover.ogg
# An ID3v2.3 tag (TIT2 "Front") in front of an Ogg stream.
python3 - ogg_mono.ogg ogg_id3.ogg <<'PY'
import struct, sys
frame = b"TIT2" + struct.pack(">I", 6) + b"\0\0" + b"\0Front"
body = frame + b"\0" * 100
size = len(body)
ss = bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
tag = b"ID3\x03\x00\x00" + ss + body
open(sys.argv[2], "wb").write(tag + open(sys.argv[1], "rb").read())
PY

# ---- FLAC ------------------------------------------------------------------
flac -s -f --no-padding -o flac_tags.flac \
  -T "TITLE=Ночной полёт" -T "ARTIST=坂本 龍一" -T "ALBUM=Album Ä" -T "TRACKNUMBER=7" \
  -T "DATE=1999" -T "GENRE=Jazz" -T "COMMENT=FLAC comment" -T "COMPOSER=Composer Ω" \
  -T "COPYRIGHT=(c) 1999" -T "ENCODER=flac 1.4.2" "$tmp/st44.wav"
# The comments after a large PICTURE block.
python3 -c "import random,sys; random.seed(3); sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(200000)))" > "$tmp/pic.bin"
flac -s -f --no-padding -o flac_picture.flac "$tmp/mono22.wav"
metaflac --remove --block-type=VORBIS_COMMENT flac_picture.flac
metaflac --import-picture-from="3|image/jpeg|cover|300x300x24|$tmp/pic.bin" flac_picture.flac
metaflac --set-tag="TITLE=After picture" --set-tag="ARTIST=Pic Artist" flac_picture.flac
# An ID3v2.3 tag in front of a FLAC stream.
python3 - flac_tags.flac flac_id3.flac <<'PY'
import struct, sys
frame = b"TIT2" + struct.pack(">I", 6) + b"\0\0" + b"\0Front"
body = frame + b"\0" * 50
size = len(body)
ss = bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
open(sys.argv[2], "wb").write(b"ID3\x03\x00\x00" + ss + body + open(sys.argv[1], "rb").read())
PY

# ---- WMA / ASF -------------------------------------------------------------
ff -i "$tmp/st44.wav" -c:a wmav2 -b:a 128k -fflags +bitexact \
   -metadata title="Ночной полёт" -metadata artist="坂本 龍一" -metadata album="WMA Album" \
   -metadata track=5 -metadata date=2001 -metadata genre=Electronic \
   -metadata comment="WMA comment" -metadata copyright="(c) 2001" \
   -metadata "WM/Year=2002" -metadata "WM/Track=4" -metadata "WM/Description=Описание" wma_tags.wma
ff -i "$tmp/mono22.wav" -c:a wmav1 -b:a 32k -fflags +bitexact -metadata title="Mono WMA" wma_mono.asf

# ---- AAC (ADTS) --------------------------------------------------------------
ff -i "$tmp/st44.wav" -c:a aac -b:a 128k -f adts aac_plain.aac
ff -i "$tmp/mono22.wav" -c:a aac -b:a 48k -f adts -write_id3v2 1 \
   -metadata title="AAC title" -metadata artist="AAC artist" aac_id3.aac

# ---- WAV --------------------------------------------------------------------
ff -i "$tmp/st44.wav" -c:a pcm_s16le -fflags +bitexact -map_metadata -1 wav_st44.wav
ff -i "$tmp/mono22.wav" -c:a pcm_u8 -fflags +bitexact -map_metadata -1 wav_mono8.wav

# ---- Musepack with an APE tag ----------------------------------------------
mpcenc --silent --overwrite --artist "MPC Artist" --album "MPC Album" --tag "Title=MPC Title" \
  --tag "Track=4" --tag "Year=2010" --tag "Genre=Rock" "$tmp/st44.wav" mpc_apetag.mpc

# ---- What the tools report -------------------------------------------------
{
  for f in ogg_*.ogg flac_*.flac wma_* aac_*.aac wav_*.wav mpc_*.mpc; do
    echo "== $f ($(stat -c %s "$f") bytes)"
    ffprobe -v error -show_entries format=duration,bit_rate:stream=codec_name,sample_rate,channels,duration_ts,bits_per_raw_sample:format_tags:stream_tags \
      -of default=noprint_wrappers=1 "$f" || true
  done
  echo "== metaflac flac_picture.flac block order"
  metaflac --list flac_picture.flac | grep -E "^METADATA block|^  type:|^  length:"
} > tools.txt
