program TryFinally;
uses SysUtils;
var
  log: string;

procedure Work(fail: Boolean);
begin
  try
    log := log + 'start,';
    if fail then raise Exception.Create('boom');
    log := log + 'ok,';
  finally
    log := log + 'cleanup,';
  end;
  log := log + 'after,';
end;

function Compute(n: Integer): Integer;
begin
  Result := 0;
  try
    if n < 0 then Exit;
    Result := n * 2;
  finally
    log := log + 'fin' + IntToStr(n) + ',';
  end;
end;

var i: Integer;
begin
  log := '';
  Work(False);
  Writeln(log);
  log := '';
  try
    Work(True);
  except
    on E: Exception do log := log + 'caught ' + E.Message;
  end;
  Writeln(log);
  log := '';
  Writeln(Compute(5), ' ', Compute(-1));
  Writeln(log);
  log := '';
  for i := 1 to 5 do
  begin
    try
      if i = 2 then Continue;
      if i = 4 then Break;
      log := log + IntToStr(i);
    finally
      log := log + 'f';
    end;
  end;
  Writeln(log);
end.
