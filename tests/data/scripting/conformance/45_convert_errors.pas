program ConvertErrors;
uses SysUtils;
var
  s: string;
  i: Integer;
begin
  s := '12x';
  try
    i := StrToInt(s);
    Writeln(i);
  except
    on E: EConvertError do Writeln('EConvertError: ', E.Message);
  end;
  try
    Writeln(StrToFloat('abc'):0:2);
  except
    on E: EConvertError do Writeln('EConvertError');
  end;
  Writeln(StrToIntDef('', 9));
end.
