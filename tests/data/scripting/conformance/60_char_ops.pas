program CharOps;
var
  c: Char;
  s: string;
  i: Integer;

function Caesar(const t: string; k: Integer): string;
var i: Integer;
begin
  Result := t;
  for i := 1 to Length(t) do
    if t[i] in ['a'..'z'] then
      Result[i] := Chr((Ord(t[i]) - Ord('a') + k) mod 26 + Ord('a'));
end;

begin
  s := Caesar('hello world', 3);
  Writeln(s, ' ', Caesar(s, 23));
  c := 'a';
  Inc(c);
  Inc(c, 2);
  Writeln(c);
  Dec(c);
  Writeln(c, ' ', Ord(c) - Ord('a'));
  for i := 0 to 3 do Write(Chr(Ord('A') + i));
  Writeln;
end.
