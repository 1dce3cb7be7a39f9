program Subranges;
type
  TPercent = 0..100;
  TLetter = 'a'..'z';
var
  p: TPercent;
  l: TLetter;
  counts: array[TLetter] of Integer;
  s: string;
  i: Integer;
begin
  p := 50;
  Writeln(p, ' ', Low(TPercent), ' ', High(TPercent));
  for l := 'a' to 'z' do counts[l] := 0;
  s := 'hello world';
  for i := 1 to Length(s) do
    if (s[i] >= 'a') and (s[i] <= 'z') then Inc(counts[s[i]]);
  for l := 'a' to 'z' do
    if counts[l] > 0 then Write(l, counts[l], ' ');
  Writeln;
end.
