// Prints what Apache POI (HSSF) reads of each workbook named: "== <path>", then "sheet
// <name>" for each sheet and "<cell> <text as POI formats it>" for each cell, or "error
// <exception>" where POI refuses the file. With --active first, each sheet line is followed
// by "active <the sheet's active cell>". Run as a single source file:
//   java -cp <POI's jars> poi_cells.java [--active] FILE...
import java.io.FileInputStream;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.DataFormatter;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiCells {
    public static void main(String[] args) {
        DataFormatter formatter = new DataFormatter();
        boolean active = args.length > 0 && args[0].equals("--active");
        for (int i = active ? 1 : 0; i < args.length; ++i) {
            String path = args[i];
            System.out.println("== " + path);
            try (FileInputStream in = new FileInputStream(path); HSSFWorkbook book = new HSSFWorkbook(in)) {
                for (int s = 0; s < book.getNumberOfSheets(); ++s) {
                    Sheet sheet = book.getSheetAt(s);
                    System.out.println("sheet " + sheet.getSheetName());
                    if (active) System.out.println("active " + sheet.getActiveCell());
                    for (Row row : sheet)
                        for (Cell cell : row)
                            System.out.println(cell.getAddress() + " " + formatter.formatCellValue(cell));
                }
            } catch (Throwable e) {
                System.out.println("error " + e);
            }
        }
    }
}
