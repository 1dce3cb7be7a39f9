program IncludeTest;
{$I include_helper.inc}
begin
  Writeln(Helper(20));
  Writeln(IncludedConst);
end.
