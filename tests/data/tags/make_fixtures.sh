#!/usr/bin/env bash
# Makes the tag test files with real encoders and taggers, and records what the
# tools themselves report about them in reported.txt (the tests assert those values).
# Tools: lame, ffmpeg/ffprobe, id3v2, eyeD3, mid3v2 (python3-mutagen), mpcenc (musepack-tools).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
q="-hide_banner -loglevel error -y"

# Two seconds of a sine, the source of every file.
ffmpeg $q -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -ac 2 "$tmp/s44.wav"
ffmpeg $q -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -ac 1 "$tmp/m44.wav"
# A tiny picture for the picture frames.
ffmpeg $q -f lavfi -i "color=c=red:s=8x8" -frames:v 1 "$tmp/cover.png"
cp "$tmp/cover.png" cover.png

# ---- streams ------------------------------------------------------------
lame --quiet -b 128 --cbr "$tmp/s44.wav" cbr128.mp3                # CBR with a LAME "Info" frame
lame --quiet -b 128 --cbr -t "$tmp/s44.wav" cbr128_plain.mp3       # CBR without it
lame --quiet -V 4 "$tmp/s44.wav" vbr.mp3                           # VBR, Xing + LAME header
lame --quiet -V 6 -m m "$tmp/m44.wav" vbr_mono.mp3                 # mono: Xing at offset 21
ffmpeg $q -i "$tmp/s44.wav" -ar 22050 -c:a libmp3lame -b:a 64k mpeg2_l3.mp3
ffmpeg $q -i "$tmp/s44.wav" -ar 11025 -c:a libmp3lame -b:a 32k mpeg25_l3.mp3
ffmpeg $q -i "$tmp/s44.wav" -ar 48000 -c:a mp2 -b:a 192k mp2_192.mp2

# ---- ID3 tags by several taggers ------------------------------------------
# id3v2 (id3lib): ID3v2.3 plus ID3v1.1, 8-bit text (byte E9 is "é").
cp cbr128_plain.mp3 tag_id3v2.mp3
id3v2 -a $'Caf\xe9 Artist' -t "Plain Title" -A "The Album" -y 2004 -T 3/12 -g 17 \
  -c "A comment" tag_id3v2.mp3

# eyeD3: ID3v2.4 in UTF-8, ID3v2.4 in UTF-16BE, ID3v2.3 in UTF-16, ID3v2.3 in Latin-1.
eyed3() { eyeD3 --no-color -Q "$@" >/dev/null; }
common_eyed3=(-a "Дмитрий Шостакович" -t "日本語のタイトル" -A "Альбом" -n 5 -N 9 -G "Classical"
  --recording-date 1957 -c "Комментарий ✓" --text-frame "TCOM:Композитор" --text-frame "TENC:Энкодер"
  --text-frame "TCOP:© 2004 Ünïcödé" --text-frame "TLAN:rus"
  --user-text-frame "MOOD:спокойный" --add-image "$tmp/cover.png:FRONT_COVER:Обложка"
  --user-url-frame ":http://example.com/ü")
cp cbr128.mp3 tag_eyed3_v24_utf8.mp3 && eyed3 --to-v2.4 --encoding utf8 "${common_eyed3[@]}" tag_eyed3_v24_utf8.mp3
cp cbr128.mp3 tag_eyed3_v24_utf16be.mp3 && eyed3 --to-v2.4 --encoding utf16-be "${common_eyed3[@]}" tag_eyed3_v24_utf16be.mp3
cp cbr128.mp3 tag_eyed3_v23_utf16.mp3 && eyed3 --to-v2.3 --encoding utf16 "${common_eyed3[@]}" tag_eyed3_v23_utf16.mp3
cp cbr128.mp3 tag_eyed3_v23_latin1.mp3 && eyed3 --to-v2.3 --encoding latin1 -a "Björk Guðmundsdóttir" \
  -t "Jóga" -A "Homogenic" -n 3 -G "Electronic" --recording-date 1997 -c "Ça va" tag_eyed3_v23_latin1.mp3

# mutagen: ID3v2.4 with picture, user text and a described comment besides the plain one.
cp vbr.mp3 tag_mutagen_v24.mp3
mid3v2 -a "Ἀριστοτέλης" -t "Ελληνικά" -A "Ἀλβούμ" -y 2001-05-17 -T 7/10 -g "(13)Pop" \
  -c ":Plain comment:eng" -c "Notes:Described comment:eng" \
  -p "$tmp/cover.png:Front:3:image/png" --TXXX "REPLAYGAIN_TRACK_GAIN:-6.5 dB" \
  --TCOM "Σύνθετης" tag_mutagen_v24.mp3

# ffmpeg: ID3v2.3 (UTF-16 for non-Latin text) and ID3v2.4 (UTF-8).
ffmpeg $q -i cbr128_plain.mp3 -c copy -id3v2_version 3 -metadata title="中文标题" \
  -metadata artist="Artíst" -metadata album="אלבום" -metadata date=2010 -metadata track=2 \
  -metadata genre="Rock" -metadata comment="ffmpeg comment" tag_ffmpeg_v23.mp3
ffmpeg $q -i cbr128_plain.mp3 -c copy -id3v2_version 4 -metadata title="中文标题" \
  -metadata artist="Artíst" -metadata album="אלבום" -metadata date=2010 -metadata track=2 \
  -metadata genre="Rock" tag_ffmpeg_v24.mp3

# ---- Musepack with an APE 2.0 tag ------------------------------------------
mpcenc --silent --overwrite --artist "Артист" --title "Ünïcode Title" --album "Album" \
  --track 4 --year 1999 --genre "Jazz" --comment "Comment ✓" --tag "Copyright=(c) Me" \
  --tag "REPLAYGAIN_TRACK_GAIN=-3.00 dB" "$tmp/s44.wav" musepack.mpc 2>/dev/null

# ---- what the tools report ---------------------------------------------------
{
  for f in *.mp3 *.mp2 *.mpc; do
    echo "== $f"
    ffprobe -hide_banner -loglevel error -show_entries \
      format=duration,bit_rate,size:stream=codec_name,sample_rate,channels,bit_rate,duration \
      -show_entries format_tags:stream_tags -of flat "$f"
  done
  echo "== eyeD3 views"
  for f in tag_*.mp3; do echo "-- $f"; eyeD3 --no-color "$f" 2>/dev/null | grep -vE "^\s*$|^-+$|^/" ; done
} > reported.txt
