program DynArrays;
type
  TIntArray = array of Integer;
var
  a, b: TIntArray;
  s: array of string;
  m: array of array of Integer;
  i, j: Integer;

function MakeRange(n: Integer): TIntArray;
var i: Integer;
begin
  SetLength(Result, n);
  for i := 0 to n - 1 do Result[i] := i + 1;
end;

function SumOf(const x: TIntArray): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 0 to High(x) do Result := Result + x[i];
end;

begin
  Writeln(Length(a));
  SetLength(a, 5);
  for i := 0 to 4 do a[i] := i * 3;
  Writeln(Length(a), ' ', High(a), ' ', a[4]);
  b := a;
  b[0] := 100;
  Writeln(a[0]);
  SetLength(a, 7);
  Writeln(a[4], ' ', a[6]);
  SetLength(a, 2);
  Writeln(Length(a));
  a := MakeRange(10);
  Writeln(SumOf(a));
  SetLength(s, 3);
  s[1] := 'mid';
  Writeln('[', s[0], '] ', s[1]);
  SetLength(m, 3);
  for i := 0 to 2 do
  begin
    SetLength(m[i], i + 1);
    for j := 0 to i do m[i][j] := i + j;
  end;
  for i := 0 to 2 do Write(Length(m[i]), ':', m[i][i], ' ');
  Writeln;
  b := Copy(a, 2, 3);
  Writeln(Length(b), ' ', b[0], ' ', b[2]);
end.
