#!/usr/bin/env bash
# Makes the audio fixtures of the workspace tests with real encoders and taggers
# (ffmpeg for the test tone, lame, oggenc, flac, id3v2) and writes what the tools
# report into expected.tsv: file, field name, value.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf music expected.tsv
mkdir -p music/sub/deeper music/.hidden
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=1" -ac 2 -ar 44100 "$tmp/tone.wav"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=660:duration=2" -ac 1 -ar 22050 "$tmp/tone2.wav"

# MP3 with ID3v2 and ID3v1 (lame writes both when given tags).
lame --quiet -b 128 --tt "Alpha Song" --ta "The Testers" --tl "First Album" --ty 2001 \
  --tn 3 --tg Rock --tc "a comment" --add-id3v2 "$tmp/tone.wav" music/a.mp3
# MP3 with an ID3v1 tag only and no track number.
lame --quiet -b 64 --tt "Only V1" --ta "Old Band" --ty 1999 --tg Jazz --id3v1-only \
  "$tmp/tone.wav" music/c.mp3
# MP3 without any tag, VBR (Xing header).
lame --quiet -V 4 "$tmp/tone2.wav" music/sub/f.mp3
# Ogg Vorbis with comments.
oggenc --quiet -q 2 -t "Beta Song" -a "The Testers" -l "Second Album" -N 7 -d 2005 -G Pop \
  -c "COMMENT=ogg comment" -o music/b.ogg "$tmp/tone.wav"
oggenc --quiet -q 1 -t "Deep Song" -a "Deep Artist" -o music/sub/deeper/h.ogg "$tmp/tone2.wav"
# FLAC with a Vorbis comment, and one without comments but with an ID3v1 tag.
flac --silent -T "TITLE=Gamma Song" -T "ARTIST=Flac Folk" -T "ALBUM=Third Album" \
  -T "TRACKNUMBER=9" -T "DATE=2010" -T "GENRE=Folk" -o music/d.flac "$tmp/tone.wav"
flac --silent --no-padding -o music/e.flac "$tmp/tone.wav"
metaflac --remove-all-tags music/e.flac
id3v2 --id3v1-only -t "V1 on Flac" -a "Tagger" -T 4 -y 2012 music/e.flac
# Not media files, and a file in a folder the scan never enters.
printf 'just text\n' > music/readme
printf 'notes\n' > music/notes.txt
cp music/c.mp3 music/.hidden/g.mp3

# What the tools say: lengths in whole milliseconds from the sample counts.
ms() { # samples rate
  echo $(( $1 * 1000 / $2 ))
}
{
  for f in music/d.flac music/e.flac; do
    n=$(metaflac --show-total-samples "$f"); r=$(metaflac --show-sample-rate "$f")
    printf '%s\tLength\t%s\n' "${f#music/}" "$(ms "$n" "$r")"
  done
  for f in music/b.ogg music/sub/deeper/h.ogg; do
    d=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts,sample_rate \
        -of default=nw=1:nk=1 "$f" | tr '\n' ' ')
    set -- $d
    printf '%s\tLength\t%s\n' "${f#music/}" "$(ms "$2" "$1")"
  done
  # MPEG at a constant bit rate: the bytes between the tags at the bit rate.
  for f in music/a.mp3:128 music/c.mp3:64; do
    kbps=${f#*:}; f=${f%:*}
    size=$(stat -c %s "$f"); v2=0; v1=0
    if [ "$(head -c 3 "$f")" = "ID3" ]; then
      read -r b6 b7 b8 b9 < <(od -An -tu1 -j6 -N4 "$f")
      v2=$(( (b6 << 21 | b7 << 14 | b8 << 7 | b9) + 10 ))
    fi
    [ "$(tail -c 128 "$f" | head -c 3)" = "TAG" ] && v1=128
    printf '%s\tLength\t%s\n' "${f#music/}" $(( (size - v2 - v1) * 8 / kbps ))
  done
  # MPEG with a Xing header: its frames (ffprobe counts them) times the samples per frame.
  for f in music/sub/f.mp3; do
    d=$(ffprobe -v error -count_packets -select_streams a:0 \
        -show_entries stream=nb_read_packets,sample_rate -of default=nw=1:nk=1 "$f" | tr '\n' ' ')
    set -- $d
    spf=1152; [ "$1" -lt 32000 ] && spf=576
    printf '%s\tLength\t%s\n' "${f#music/}" "$(ms $(( $2 * spf )) "$1")"
  done
} > expected.tsv
echo "fixtures written"
