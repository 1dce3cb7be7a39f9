program StringChars;
var
  s: string;
  i, n: Integer;
  c: Char;
begin
  s := 'hello world';
  n := 0;
  for i := 1 to Length(s) do
    if s[i] = 'o' then Inc(n);
  Writeln('o count: ', n);
  for i := 1 to Length(s) do
    if (s[i] >= 'a') and (s[i] <= 'z') then s[i] := Chr(Ord(s[i]) - 32);
  Writeln(s);
  c := s[Length(s)];
  Writeln(c);
  SetLength(s, 5);
  Writeln(s, '|', Length(s));
  s := 'x';
  s := s + s + s;
  Writeln(s);
end.
