program ArrayOfRecords;
type
  TItem = record
    Name: string;
    Price: Double;
    Qty: Integer;
  end;
var
  items: array of TItem;
  fixed: array[1..2] of TItem;
  i: Integer;
  total: Double;
begin
  SetLength(items, 3);
  items[0].Name := 'pen'; items[0].Price := 1.5; items[0].Qty := 4;
  items[1].Name := 'book'; items[1].Price := 12.25; items[1].Qty := 1;
  items[2].Name := 'bag'; items[2].Price := 30; items[2].Qty := 2;
  total := 0;
  for i := 0 to High(items) do
  begin
    total := total + items[i].Price * items[i].Qty;
    Writeln(items[i].Name:6, items[i].Qty:3, items[i].Price:8:2);
  end;
  Writeln('total ', total:0:2);
  fixed[1] := items[1];
  fixed[1].Qty := 99;
  Writeln(items[1].Qty, ' ', fixed[1].Qty, ' ', fixed[2].Name = '');
end.
