program Shadowing;
var
  x: Integer;
  s: string;

procedure P;
var x: Integer;
begin
  x := 5;
  Writeln('local ', x);
end;

procedure Q(x: Integer);
begin
  x := x + 1;
  Writeln('param ', x);
end;

procedure R;
var s: string;
begin
  s := 'inner';
  Writeln(s);
end;

begin
  x := 1;
  s := 'outer';
  P;
  Q(x);
  R;
  Writeln('global ', x, ' ', s);
end.
