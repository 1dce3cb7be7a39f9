program Conversions;
uses SysUtils;
var
  i, code: Integer;
  d: Double;
  s: string;
begin
  Writeln(IntToStr(-42), ' ', StrToInt('123') + 1, ' ', StrToInt('-7'));
  Writeln(StrToFloat('2.5') * 2:0:1);
  Str(42, s);
  Writeln('[', s, ']');
  Str(7:5, s);
  Writeln('[', s, ']');
  Str(3.14159:0:2, s);
  Writeln('[', s, ']');
  Val('123', i, code);
  Writeln(i, ' ', code);
  Val('12a', i, code);
  Writeln(code);
  Val('2.75', d, code);
  Writeln(d:0:2, ' ', code);
  Writeln(Ord('a'), ' ', Chr(97), ' ', Integer('b'), ' ', Char(99));
  Writeln(Byte(300), ' ', ShortInt(200), ' ', Word(-1), ' ', Integer(3000000000));
  Writeln(Trunc(7.9), ' ', Round(-7.5), ' ', Round(7.5));
  Writeln(StrToBool('true'), ' ', BoolToStr(True, True));
end.
