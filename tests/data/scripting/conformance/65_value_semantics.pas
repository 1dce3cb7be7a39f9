program ValueSemantics;
uses SysUtils;
type
  TInner = record
    Vals: array[0..2] of Integer;
  end;
  TOuter = record
    Inner: TInner;
    Name: string;
  end;
var
  a, b: TOuter;
  arr1, arr2: array[0..3] of string;
  d1, d2: array of Integer;
  i: Integer;
begin
  a.Inner.Vals[1] := 5;
  a.Name := 'a';
  b := a;
  b.Inner.Vals[1] := 6;
  b.Name[1] := 'b';
  Writeln(a.Inner.Vals[1], ' ', b.Inner.Vals[1], ' ', a.Name, ' ', b.Name);
  for i := 0 to 3 do arr1[i] := IntToStr(i);
  arr2 := arr1;
  arr2[0] := 'changed';
  Writeln(arr1[0], ' ', arr2[0]);
  SetLength(d1, 2);
  d1[0] := 1;
  d2 := d1;
  d2[0] := 2;
  Writeln(d1[0], ' ', d2[0]);
  d2 := Copy(d1);
  d2[0] := 3;
  Writeln(d1[0], ' ', d2[0]);
end.
