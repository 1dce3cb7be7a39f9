program VarParams;
type
  TPoint = record
    X, Y: Integer;
  end;
var
  a, b: Integer;
  s: string;
  p: TPoint;
  arr: array[1..3] of Integer;

procedure Swap(var x, y: Integer);
var t: Integer;
begin
  t := x; x := y; y := t;
end;

procedure AppendBang(var s: string);
begin
  s := s + '!';
end;

procedure MovePoint(var p: TPoint; dx: Integer);
begin
  p.X := p.X + dx;
  Inc(p.Y, dx * 2);
end;

procedure Twice(var n: Integer);
begin
  n := n * 2;
end;

procedure GetValues(out a, b: Integer);
begin
  a := 10;
  b := 20;
end;

begin
  a := 1; b := 2;
  Swap(a, b);
  Writeln(a, ' ', b);
  s := 'hi';
  AppendBang(s); AppendBang(s);
  Writeln(s);
  p.X := 1; p.Y := 1;
  MovePoint(p, 5);
  Writeln(p.X, ' ', p.Y);
  arr[1] := 1; arr[2] := 2; arr[3] := 3;
  Twice(arr[2]);
  Swap(arr[1], arr[3]);
  Writeln(arr[1], ' ', arr[2], ' ', arr[3]);
  GetValues(a, b);
  Writeln(a, ' ', b);
end.
