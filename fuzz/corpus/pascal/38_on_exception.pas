program OnException;
uses SysUtils;

procedure Test(kind: Integer);
var
  x, z: Integer;
  a: array of Integer;
begin
  z := 0;
  try
    case kind of
      1: x := 5 div z;
      2: x := StrToInt('abc');
      3: raise EConvertError.Create('custom convert');
      4: raise Exception.Create('plain');
      5: begin SetLength(a, 2); x := 3; a[x] := 1; end;
    end;
    Writeln(kind, ': no exception');
  except
    on E: EDivByZero do Writeln(kind, ': div by zero: ', E.Message);
    on E: EConvertError do Writeln(kind, ': convert: ', E.ClassName);
    on E: ERangeError do Writeln(kind, ': range');
    on E: Exception do Writeln(kind, ': other: ', E.Message);
  end;
end;

var i: Integer;
begin
  for i := 0 to 4 do Test(i);
  try
    raise EConvertError.Create('x');
  except
    on EDivByZero do Writeln('wrong');
  else
    Writeln('else branch');
  end;
end.
