program Reraise;
uses SysUtils;
var
  steps: string;

procedure Level3;
begin
  raise Exception.Create('deep');
end;

procedure Level2;
begin
  try
    Level3;
  except
    steps := steps + 'L2 ';
    raise;
  end;
end;

procedure Level1;
begin
  try
    Level2;
  finally
    steps := steps + 'L1fin ';
  end;
end;

begin
  steps := '';
  try
    Level1;
  except
    on E: Exception do steps := steps + 'top:' + E.Message;
  end;
  Writeln(steps);
  try
    try
      raise Exception.CreateFmt('code %d', [42]);
    except
      on E: Exception do
      begin
        E.Message := E.Message + ' (more)';
        raise;
      end;
    end;
  except
    on E: Exception do Writeln(E.Message);
  end;
end.
