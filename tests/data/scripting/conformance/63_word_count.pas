program WordCount;
uses Classes, SysUtils;
var
  text, w: string;
  i: Integer;
  words: TStringList;

procedure Flush;
var idx: Integer;
begin
  if w = '' then Exit;
  idx := words.IndexOfName(w);
  if idx < 0 then words.Add(w + '=1')
  else words.Values[w] := IntToStr(StrToInt(words.Values[w]) + 1);
  w := '';
end;

begin
  text := 'the cat and the dog and the bird';
  words := TStringList.Create;
  w := '';
  for i := 1 to Length(text) do
    if text[i] = ' ' then Flush else w := w + text[i];
  Flush;
  words.Sort;
  for i := 0 to words.Count - 1 do Writeln(words[i]);
  words.Free;
end.
