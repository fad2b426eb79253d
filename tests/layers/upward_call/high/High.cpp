// HighAndLow gives 83: 41 plus Low's 42, which itself calls High.
int Low();

int High() { return 41; }
int HighAndLow() { return High() + Low(); }
