program Strings;
uses SysUtils;
var
  s, t: string;
  i: Integer;
begin
  s := 'Hello';
  t := s;
  t[1] := 'J';
  Writeln(s, ' ', t);
  Writeln(Length(s), ' ', s[2], ' ', s + ', ' + t);
  s := '';
  Writeln(Length(s), ' [', s, ']');
  for i := 1 to 3 do s := s + IntToStr(i) + ',';
  Writeln(s);
  Writeln(Copy('abcdef', 2, 3), ' ', Copy('abcdef', 4, 100), ' [', Copy('abc', 5, 1), ']');
  Writeln(Pos('cd', 'abcdef'), ' ', Pos('x', 'abc'), ' ', Pos('', 'abc'));
  s := 'abcdef';
  Delete(s, 2, 2);
  Writeln(s);
  Insert('XY', s, 3);
  Writeln(s);
  Writeln(UpperCase('MiXed'), ' ', LowerCase('MiXed'));
  Writeln('[', Trim('  pad  '), '] [', TrimLeft('  pad  '), '] [', TrimRight('  pad  '), ']');
  Writeln(StringOfChar('-', 5), ' ', QuotedStr('it''s'));
  Writeln('abc' < 'abd', ' ', 'abc' = 'abc', ' ', 'b' > 'abc', ' ', 'ab' < 'abc');
  Writeln(CompareText('ABC', 'abc'), ' ', CompareStr('a', 'b') < 0, ' ', SameText('X', 'x'));
end.
