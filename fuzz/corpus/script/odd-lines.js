// menu
<OPTION value="x">X</OPTION>
option
<option value="open>A
</x <option value="a">A<option>Bc
<option value="">
<option>after end
