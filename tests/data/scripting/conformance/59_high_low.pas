program HighLow;
type
  TSmall = 1..5;
  TE = (e1, e2, e3);
var
  a: array[3..7] of Integer;
  s: string;
begin
  Writeln(Low(a), ' ', High(a), ' ', Length(a));
  Writeln(Low(TSmall), ' ', High(TSmall));
  Writeln(Ord(Low(TE)), ' ', Ord(High(TE)));
  Writeln(High(Byte), ' ', Low(ShortInt), ' ', High(Word), ' ', High(Integer), ' ', Low(Integer));
  Writeln(High(Char) = #255, ' ', Ord(Low(Char)));
  s := 'abc';
  Writeln(Low(s), ' ', High(s));
  Writeln(High(Int64));
end.
