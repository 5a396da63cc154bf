#pragma once
// Where a value and a time lie in a view of the tone, as the main viewport and the lab's time
// view both place them: written once, for plain doubles and for checked arithmetic alike.

// The row of the value v: mid - v x zoom x height x 0.5, the products taken left to right,
// so that at zoom 1 a value of +1 reaches the top edge when mid is half the height.
template <class N>
N RowOf(N v, double mid, double zoom, double height)
{
    return mid - v * zoom * height * 0.5;
}

// The column of the time t in a view of width columns that spans span seconds from start.
template <class N>
N ColumnOf(N t, double start, double span, double width)
{
    return (t - start) / span * width;
}
