program WithStmt;
type
  TRec = record
    A: Integer;
    B: string;
    Inner: record
      C: Integer;
    end;
  end;
var
  r: TRec;
  arr: array[0..1] of TRec;
begin
  with r do
  begin
    A := 5;
    B := 'five';
    Inner.C := 55;
  end;
  Writeln(r.A, ' ', r.B, ' ', r.Inner.C);
  with arr[1] do
  begin
    A := 7;
    with Inner do C := A * 2;
  end;
  Writeln(arr[1].A, ' ', arr[1].Inner.C, ' ', arr[0].A);
  with r, Inner do
    C := A + 1;
  Writeln(r.Inner.C);
end.
