program TryExcept;
uses SysUtils;
var
  a, b: Integer;
begin
  a := 10; b := 0;
  try
    Writeln(a div b);
    Writeln('not reached');
  except
    Writeln('caught');
  end;
  try
    Writeln('no error');
  except
    Writeln('not here');
  end;
  try
    try
      raise Exception.Create('inner');
    except
      Writeln('handled inner');
      raise Exception.Create('outer');
    end;
  except
    on E: Exception do Writeln('got ', E.Message);
  end;
  Writeln('end');
end.
