/*
 * A first program with the register library (docs/ecr.md): it writes two goods into a
 * first-family register, reads them back and rings up an online sale paid in cash.
 *
 * Build:  cc -std=c99 ecr_first_program.c $(pkg-config --cflags --libs ecr) -o ecr_first_program
 * Run against the emulator as it comes (model 75, register number 1):
 *         emu-serial-register --pty          prints a device such as /dev/pts/7
 *         COM1_DEVICE=/dev/pts/7 ./ecr_first_program
 * On a real register leave COM1_DEVICE unset: COM1 is then /dev/ttyS0.
 */
#include <stdio.h>
#include <string.h>

#include "ecr.h"

/* Prints the library's text for the current error (code -1) after a step that failed. */
static int Failed(const char* step) {
    char text[512];
    ECR_ErrorText(text, sizeof text, -1);
    fprintf(stderr, "%s failed: %s\n", step, text);
    return 1;
}

/* One record: the heads, then one value per head in the same order. */
static void Record(const char* heads, const char* const* values, int count) {
    int i;
    ECR_HeadRemoveAll();
    ECR_HeadAdd(heads);
    for (i = 0; i < count; ++i) ECR_DataAdd(values[i]);
}

/* The value under a head of the record just received ("" when there is none). */
static void ValueOf(const char* head, char* value, int size) {
    char name[64];
    int32_t i;
    value[0] = '\0';
    for (i = 0; i < ECR_HeadCount(); ++i) {
        ECR_HeadGet(i, name, sizeof name);
        if (strcmp(name, head) == 0) ECR_DataGet(i, value, size);
    }
}

int main(void) {
    /* The register: fiscal table, row 1 (a first-family model), on COM1 at 9600 baud. */
    static const char* const settings[][2] = {
        {"LANGUAGE", "1051"}, {"FISCAL", "1"},     {"ECR_TYPE", "1"}, {"ECR_NUMBER", "1"},
        {"COM_PORT", "COM1"}, {"COM_BAUD", "9600"}, {"DECIMAL", "."},
    };
    static const char* const bread[] = {"1", "Chlieb", "1.20"};
    static const char* const milk[] = {"2", "Mlieko", "0.89"};
    static const char* const item[] = {"1", "1", "Chlieb", "1", "1", "1", "1.20", "2"};
    static const char* const payment[] = {"14", "0", "2.40", "FA-2024-0001"};
    static const char* const end[] = {"3"};
    char plu[32], name[64], price[32];
    size_t i;
    int32_t received;

    for (i = 0; i < sizeof settings / sizeof settings[0]; ++i)
        if (ECR_ConfigSet(settings[i][0], settings[i][1]) != 1) return Failed(settings[i][0]);

    /* Write: the table, type 1; one record per ECR_Send; ECR_Close ends the exchange. */
    if (ECR_Action("PLU", 1) != 1) return Failed("ECR_Action PLU write");
    Record("PLU_id;Name;Price", bread, 3);
    if (ECR_Send() != 1) return Failed("ECR_Send PLU 1");
    Record("PLU_id;Name;Price", milk, 3);
    if (ECR_Send() != 1) return Failed("ECR_Send PLU 2");
    if (ECR_Close() != 1) return Failed("ECR_Close");

    /* Read: the table, type 0, the records 1 to 2; ECR_Receive gives one record per call
     * and 0 at the end, which ECR_ErrorCode tells from a failure. */
    if (ECR_Action("PLU", 0) != 1) return Failed("ECR_Action PLU read");
    ECR_IndexFieldSet("1", "2");
    for (received = 0; ECR_Receive() == 1; ++received) {
        ValueOf("PLU_ID", plu, sizeof plu);
        ValueOf("NAME", name, sizeof name);
        ValueOf("PRICE", price, sizeof price);
        printf("PLU %s: %s %s\n", plu, name, price);
    }
    if (ECR_ErrorCode() != 0) return Failed("ECR_Receive");
    ECR_Close();
    if (received != 2) return Failed("reading back the goods");

    /* An online sale: table ONLINE, type 2; one line per ECR_Send. */
    if (ECR_Action("ONLINE", 2) != 1) return Failed("ECR_Action ONLINE");
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", item, 8);
    if (ECR_Send() != 1) return Failed("sale line");
    Record("Type;PLU_id;Price;Name", payment, 4);
    if (ECR_Send() != 1) return Failed("payment line");
    Record("Type", end, 1);
    if (ECR_Send() != 1) return Failed("end of the receipt");
    if (ECR_Close() != 1) return Failed("ECR_Close");
    printf("Receipt printed.\n");
    return 0;
}
