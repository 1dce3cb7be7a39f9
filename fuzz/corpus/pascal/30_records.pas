program Records;
type
  TPerson = record
    Name: string;
    Age: Integer;
    Tags: array[0..2] of string;
  end;
  TLine = record
    A, B: record
      X, Y: Double;
    end;
  end;
var
  p, q: TPerson;
  l: TLine;
begin
  p.Name := 'Ann';
  p.Age := 30;
  p.Tags[0] := 'x';
  q := p;
  q.Name := 'Bob';
  q.Tags[0] := 'y';
  Inc(q.Age);
  Writeln(p.Name, ' ', p.Age, ' ', p.Tags[0]);
  Writeln(q.Name, ' ', q.Age, ' ', q.Tags[0]);
  l.A.X := 1; l.A.Y := 2; l.B.X := 4; l.B.Y := 6;
  Writeln(Sqrt(Sqr(l.B.X - l.A.X) + Sqr(l.B.Y - l.A.Y)):0:3);
end.
