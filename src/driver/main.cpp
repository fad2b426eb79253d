// Process entry of the `tovic` command.
int main(int, char **)
{
    return 255;
}
