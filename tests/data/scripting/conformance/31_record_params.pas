program RecordParams;
type
  TVec = record
    X, Y: Integer;
  end;

function Add(a, b: TVec): TVec;
begin
  Result.X := a.X + b.X;
  Result.Y := a.Y + b.Y;
end;

function MakeVec(x, y: Integer): TVec;
begin
  Result.X := x;
  Result.Y := y;
end;

procedure Scale(var v: TVec; k: Integer);
begin
  v.X := v.X * k;
  v.Y := v.Y * k;
end;

procedure TryChange(v: TVec);
begin
  v.X := -1;
end;

var
  a, b, c: TVec;
begin
  a := MakeVec(1, 2);
  b := MakeVec(10, 20);
  c := Add(a, b);
  Writeln(c.X, ',', c.Y);
  Scale(c, 3);
  Writeln(c.X, ',', c.Y);
  TryChange(c);
  Writeln(c.X);
  Writeln(Add(a, a).Y);
end.
