program Chars;
var
  c: Char;
  s: string;
  i: Integer;
begin
  c := 'A';
  Writeln(c, ' ', Ord(c), ' ', Chr(66), ' ', Succ(c), ' ', Pred('Z'));
  s := '';
  for c := 'a' to 'e' do s := s + c;
  Writeln(s);
  c := 'x';
  Writeln(UpCase(c), ' ', c = 'x', ' ', c > 'a', ' ', c + 'y');
  i := Ord('0') + 7;
  Writeln(Chr(i));
  s := 'abc' + 'd' + #65 + #$42;
  Writeln(s, ' ', Length(s));
  Writeln('It''s', ' ', #39);
end.
