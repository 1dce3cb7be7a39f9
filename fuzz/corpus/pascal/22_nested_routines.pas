program Nested;
uses SysUtils;

function Outer(n: Integer): Integer;
var
  total: Integer;

  procedure Add(x: Integer);
  begin
    total := total + x;
  end;

  function Inner(k: Integer): Integer;
    function Deep: Integer;
    begin
      Result := k * 10 + n;
    end;
  begin
    Add(k);
    Result := Deep;
  end;

var i: Integer;
begin
  total := 0;
  for i := 1 to n do Add(i);
  i := Inner(3);
  Result := total + i;
end;

function Countdown(n: Integer): string;
  function Step(k: Integer): string;
  begin
    if k = 0 then Result := 'go' else Result := IntToStr(k) + ' ' + Step(k - 1);
  end;
begin
  Result := Step(n);
end;

begin
  Writeln(Outer(4));
  Writeln(Countdown(3));
end.
