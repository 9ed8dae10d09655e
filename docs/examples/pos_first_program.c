/*
 * A first program with the terminal link library (docs/pos.md): it writes two departments
 * into a POS terminal (job 21) and reads them back.
 *
 * Build:  cc -std=c99 pos_first_program.c $(pkg-config --cflags --libs pos) -o pos_first_program
 * Run against the emulator as it comes (serial link, the library's default COM2):
 *         emu-pos-terminal --pty             prints a device such as /dev/pts/8
 *         COM2_DEVICE=/dev/pts/8 ./pos_first_program
 * On a real terminal leave COM2_DEVICE unset: COM2 is then /dev/ttyS1.
 */
#include <stdio.h>

#include "pos.h"

enum { kJobDepartments = 21 };

static int Failed(const char* step) {
    const int code = POS_ErrorCode();
    fprintf(stderr, "%s failed: %d %s\n", step, code, POS_ErrorText(code));
    POS_Close();
    return 1;
}

int main(void) {
    static const char* const departments[][2] = {{"1", "Pekaren"}, {"2", "Mliekaren"}};
    char value[POS_VALUE_BUFFER], name[POS_VALUE_BUFFER];
    size_t i;
    int rows = 0;

    /* Settings: only what differs from the defaults (POSdll.cfg in the current folder would
     * win over these). */
    POS_ConfigSet("TIMEOUT", "2000");
    if (POS_ErrorCode() != 0) return Failed("POS_ConfigSet");

    /* Write: the job, its HEAD names, then one POS_Send per record. */
    POS_Clear();
    POS_SetJob(kJobDepartments, 0);
    POS_HeadRemoveAll();
    POS_HeadAdd("DPT_ID");
    POS_HeadAdd("NAME");
    for (i = 0; i < sizeof departments / sizeof departments[0]; ++i) {
        POS_DataRemoveAll();
        POS_SetData(departments[i][0]);
        POS_SetData(departments[i][1]);
        if (POS_Send() != 0) return Failed("POS_Send");
    }
    POS_Close();

    /* Read: the same job; each POS_Receive brings one record, read value by value until
     * POS_GetDataA answers 0, and POS_IsFinish tells the end of the data. */
    POS_Clear();
    POS_SetJob(kJobDepartments, 0);
    for (;;) {
        if (POS_Receive() != 0) return Failed("POS_Receive");
        if (POS_IsFinish()) break;
        while (POS_GetDataA(value, name) != 0) printf("%s=%s ", name, value);
        printf("\n");
        ++rows;
    }
    POS_Close();
    if (rows != 2) {
        fprintf(stderr, "%d departments read back, 2 expected\n", rows);
        return 1;
    }
    printf("Departments written and read back.\n");
    return 0;
}
